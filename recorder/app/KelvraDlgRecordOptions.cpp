// The recording-option controls: record file, mode, option and deletion.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "core/UserFolder.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "window_logic/RecordFilePath.h"
#include "window_logic/RecordOptions.h"
#include "window_logic/SettingsProfile.h"
#include "window_logic/SizeEstimate.h"
#include "res/HouseColors.h"
#include "res/StringTable.h"
#include "ui/StringTable.h"

#include <cstdint>

// Turns edits of the record file, limits, mode, option and deletion into stored settings, profile
// entries and matching controls. ApplyRecordFile works on the name already in the store, so
// callers store it first; it refuses or splits the name and then picks the window's state. The
// mode, option, size and deletion handlers all come to UpdateMaxFileSize, which derives the byte
// limit from the settings of the moment. Input that is not accepted is replaced in its control by
// the value in force. The scheduler, the settings loader and the SNMP side call the same methods.
void CKelvraDlg::ApplyRecordFile()
{
    SettingsStore& s = store;
    // Refused wherever it came from: the one applied before stays, or, where
    // there is none, the file of a section that names none.
    if (const std::string refusal = RecordFileRefusal(s.GetRecordFile()); !refusal.empty()) {
        // An empty name and one that begins with kNoRecordFile both count as nothing applied yet.
        const bool applied = !previousRecordFile.empty() && previousRecordFile[0] != kNoRecordFile;
        s.SetRecordFile(applied ? previousRecordFile : DefaultRecordFile(KelvraUserFolder()));
        reporter.Warning(refusal, true);
        // The field may still show the refused text, so it is filled again from the store.
        ShowRecordFile();
    }
    // Applied as stored: its extension was cut where its text came in, and
    // cutting again would take the next dot of the name for one.
    const RecordFileParts parts = SplitRecordFile(s.GetRecordFile());
    const std::string& file = parts.recordFile;
    // Renewed even when the file is unchanged, because RunSchedulePass writes these two into the
    // store directly.
    s.SetBaseFileName(parts.baseFileName);
    s.SetRecordDirectory(parts.recordDirectory);
    // An unchanged name ends here, without a profile write, new title, disk check or change of
    // state.
    if (file == previousRecordFile)
        return;
    // An empty name is not written, so the profile keeps the last real one, while
    // previousRecordFile does take the empty one.
    if (!file.empty())
        ProfileSection::WriteString(ResString(52), file);
    previousRecordFile = file;
    // The title pattern takes a number before the name: 0 here, the instance in
    // OnSnmpInstanceTitle.
    SetWindowText(QString::asprintf(ui::LoadString(27).toUtf8().constData(), 0, parts.baseFileName.c_str()));
    // Both flags are brought up to date before the state below is chosen from them.
    if (file.empty())
        app.SetFlag(APP_FLAG_FILE_ERROR);
    else
        app.ClearFlag(APP_FLAG_FILE_ERROR);
    if (adapters.IsAttached())
        app.ClearFlag(APP_FLAG_NO_ADAPTER);
    else
        app.SetFlag(APP_FLAG_NO_ADAPTER);
    CheckDiskSpace();
    // A recording on its way keeps its state (and with it the Stop button).
    // A refused SDI start does not make the window unusable: the next start
    // checks the signal again.
    const AppState state = app.appState.load();
    if (state == APP_STARTING || state == APP_RECORDING || state == APP_STOPPING)
        SetState(state);
    else
        SetState(app.HasFlag(APP_FLAG_NO_ADAPTER | APP_FLAG_FILE_ERROR) ? APP_UNUSABLE : APP_READY);
}

void CKelvraDlg::ShowRecordFile()
{
    // The blank in front belongs to the field's text, not to the stored name.
    SetDlgItemText(IDC_RECORD_FILE, QStringLiteral(" ") + QString::fromStdString(store.GetRecordFile()));
}

// savedRecordFile is the name RunSchedulePass kept before it stored the schedule's own, so this
// has a meaning only after such a pass.
void CKelvraDlg::PutBackRecordFile()
{
    scheduledStartActive = false;
    store.SetRecordFile(savedRecordFile);
    ApplyRecordFile();
    ShowRecordFile();
}

// Call this after a change of mode, maxSizeMb or the packet settings, or the store keeps the limit
// of the old ones.
void CKelvraDlg::UpdateMaxFileSize()
{
    SettingsStore& s = store;
    s.SetMaxFileSizeBytes(
        MaxFileSizeBytes(s.GetRecordMode(), maxSizeMb, truncateToPacketSize, s.IsTsMode(), packetSizeCode));
}

// Ticks and enabled fields are left alone; a handler that changes the method calls
// ShowEraseControls as well.
void CKelvraDlg::SetDeletionMethod(int method)
{
    store.SetDeletionMethod(method);
    ProfileSection::WriteInt(ResString(48), method);
    UpdateMaxFileSize();
}

// The erase controls follow the deletion method.
void CKelvraDlg::ShowEraseControls(int method)
{
    // Any method other than by age is laid out as by count, so DELETION_NONE also enables the file
    // count and disables the hours.
    const bool byAge = method == DELETION_BY_AGE;
    EnableWindow(IDC_ERASE_HOURS, byAge);
    EnableWindow(IDC_HOUR_LABEL, byAge);
    EnableWindow(IDC_MAX_FILES, !byAge);
    EnableWindow(IDC_FILE_LABEL, !byAge);
}

void CKelvraDlg::OnRecordMode(int mode)
{
    const SettingsStore& s = store;
    store.SetRecordMode(mode);
    ProfileSection::WriteInt(ResString(55), mode);
    UpdateMaxFileSize();
    // Manual mode matches neither test, so both fields go off.
    EnableWindow(IDC_FILE_DURATION, mode == IDC_MODE_DURATION);
    EnableWindow(IDC_FILE_SIZE, mode == IDC_MODE_SIZE);
    if (mode != IDC_MODE_MANUAL && s.GetRecordOption() == IDC_OPTION_MULTIPLE)
        ShowEraseControls(s.GetDeletionMethod());
    // The state is set to what it already is, after the enabling above, so that its own layout has
    // the last word.
    SetState(app.appState.load());
    UpdateSizeDisplays();
}

// Storing and showing are kept apart: LoadSettings calls ShowRecordOption alone, so a value just
// read is not written back.
void CKelvraDlg::OnRecordOption(int option)
{
    store.SetRecordOption(option);
    ProfileSection::WriteInt(ResString(56), option);
    ShowRecordOption(option);
}

void CKelvraDlg::ShowRecordOption(int option)
{
    const SettingsStore& s = store;
    UpdateMaxFileSize();
    // Here the state's layout comes first and the option's controls are laid over it, the reverse
    // of OnRecordMode.
    SetState(app.appState.load());
    // Manual Recording splits nothing, and a recording keeps its options:
    // there the option group is laid out by the state alone, and no
    // option's controls come on.
    const AppState state = app.appState.load();
    const bool recording = state == APP_STARTING || state == APP_RECORDING || state == APP_STOPPING;
    const bool byState = s.GetRecordMode() == IDC_MODE_MANUAL || recording;
    if (!byState && option == IDC_OPTION_SINGLE) {
        EnableWindow(IDC_LOOP_FILE, true);
        for (int id :
             {IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES, IDC_ERASE_HOURS, IDC_HOUR_LABEL, IDC_MAX_FILES, IDC_FILE_LABEL})
            EnableWindow(id, false);
    } else if (!byState && option == IDC_OPTION_MULTIPLE) {
        EnableWindow(IDC_LOOP_FILE, false);
        for (int id : {IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES, IDC_ERASE_HOURS, IDC_MAX_FILES, IDC_FILE_LABEL})
            EnableWindow(id, true);
        EnableWindow(IDC_HOUR_LABEL, false);
        // Corrects the fields switched on above: with DELETION_BY_AGE the hours stay on, their
        // label comes on and the file count goes off again.
        ShowEraseControls(s.GetDeletionMethod());
    }
    UpdateSizeDisplays();
}

void CKelvraDlg::OnKillfocusRecordFile()
{
    SettingsStore& s = store;
    // The field is written again at the end because the stored name can differ from the typed
    // text, for one by its cut extension.
    s.SetRecordFile(RecordFileFromText(GetDlgItemText(IDC_RECORD_FILE).toStdString(), s.GetRecordFile()));
    ApplyRecordFile();
    ShowRecordFile();
}

void CKelvraDlg::OnKillfocusFileSize()
{
    bool ok = false;
    const long long n = GetDlgItemInt(IDC_FILE_SIZE, &ok);
    // Tested on the wide value before the cast: 3000000000 does not fit 32 bits and must not reach
    // FileSizeAccepted.
    const bool inRange = ok && n > 0 && n <= INT32_MAX;
    if (!inRange ||
        !FileSizeAccepted(static_cast<std::int32_t>(n), app.appState.load(), maxSizeMbAtStart, fileSizeMb)) {
        // A size of 0 would record without a limit.
        controls.fileSizeEdit->SetBkColor(inRange ? house::kNormalBk : house::kRejectedBk);
        // Red marks a number outside the range; one that only FileSizeAccepted turns down goes
        // back without it.
        SetDlgItemInt(IDC_FILE_SIZE, maxSizeMb);
        return;
    }
    controls.fileSizeEdit->SetBkColor(house::kNormalBk);
    maxSizeMb = static_cast<std::int32_t>(n);
    // Run with the mode unchanged, to bring the byte limit and the displays up to the new size.
    // maxSizeMb must be set before, since the limit is worked out from it.
    OnRecordMode(store.GetRecordMode());
    ProfileSection::WriteInt(ResString(53), maxSizeMb);
}

void CKelvraDlg::OnKillfocusFileDuration()
{
    const unsigned seconds = controls.fileDurationEdit->GetSeconds();
    if (!FileDurationAccepted(seconds, app.appState.load(), fileStartTime, RunSeconds())) {
        // A duration of 0 would split on every pass.
        controls.fileDurationEdit->SetBkColor(seconds == 0 ? house::kRejectedBk : house::kNormalBk);
        controls.fileDurationEdit->SetSeconds(fileDurationSec);
        return;
    }
    controls.fileDurationEdit->SetBkColor(house::kNormalBk);
    fileDurationSec = seconds;
    ProfileSection::WriteInt(ResString(54), static_cast<int>(fileDurationSec));
}

void CKelvraDlg::OnKillfocusEraseHours()
{
    SettingsStore& s = store;
    if (recordRequested) {
        SetDlgItemInt(IDC_ERASE_HOURS, s.GetEraseAgeHours());
        return;
    }
    const auto hours = static_cast<std::int32_t>(GetDlgItemInt(IDC_ERASE_HOURS));
    s.SetEraseAgeHours(hours);
    // A 0 is stored too but leaves the colour alone; the start check can redden the field through
    // eraseHoursRed.
    if (hours != 0)
        controls.eraseHoursEdit->SetBkColor(house::kNormalBk);
    // The method stays the same; the call renews its profile entry and the byte limit.
    SetDeletionMethod(s.GetDeletionMethod());
    ProfileSection::WriteInt(ResString(47), hours);
}

void CKelvraDlg::OnKillfocusMaxFiles()
{
    SettingsStore& s = store;
    // The lock is recordRequested, not the state, and the field returns to the stored count.
    if (recordRequested) {
        SetDlgItemInt(IDC_MAX_FILES, s.GetMaxFiles());
        return;
    }
    const auto count = static_cast<std::int32_t>(GetDlgItemInt(IDC_MAX_FILES));
    s.SetMaxFiles(count);
    if (count != 0)
        controls.maxFilesEdit->SetBkColor(house::kNormalBk);
    SetDeletionMethod(s.GetDeletionMethod());
    ProfileSection::WriteInt(ResString(50), count);
}

void CKelvraDlg::OnAutoEraseAfter()
{
    const bool checked = IsDlgButtonChecked(IDC_ERASE_AFTER) == ui::BST_CHECKED;
    if (recordRequested) {
        CheckDlgButton(IDC_ERASE_AFTER, checked ? ui::BST_UNCHECKED : ui::BST_CHECKED);
        return;
    }
    // These are check boxes, not radio buttons, so each of the two handlers has to clear the
    // other's tick itself.
    CheckDlgButton(IDC_ERASE_MAX_FILES, ui::BST_UNCHECKED);
    const SettingsStore& s = store;
    if (!checked) {
        SetDeletionMethod(DELETION_NONE);
        ShowEraseControls(DELETION_NONE);
        return;
    }
    if (s.GetRecordOption() != IDC_OPTION_MULTIPLE)
        return;
    SetDeletionMethod(DELETION_BY_AGE);
    const SizeText estimate = EraseAgeEstimate(s.GetEraseAgeHours(), tsRateMbps);
    SetDlgItemText(IDC_REQUIRED_SIZE, QString::fromStdString(estimate.value));
    SetDlgItemText(IDC_REQUIRED_SIZE_UNIT, QString::fromStdString(estimate.unit));
    ShowEraseControls(DELETION_BY_AGE);
}

void CKelvraDlg::OnAutoEraseMaxFiles()
{
    const bool checked = IsDlgButtonChecked(IDC_ERASE_MAX_FILES) == ui::BST_CHECKED;
    if (recordRequested) {
        CheckDlgButton(IDC_ERASE_MAX_FILES, checked ? ui::BST_UNCHECKED : ui::BST_CHECKED);
        return;
    }
    CheckDlgButton(IDC_ERASE_AFTER, ui::BST_UNCHECKED);
    SetDeletionMethod(checked ? DELETION_BY_COUNT : DELETION_NONE);
    // Laid out by count even when the tick was taken off; DELETION_NONE would give the same
    // fields.
    ShowEraseControls(DELETION_BY_COUNT);
}
