/*
 * Runs the option pages as one modal dialog and carries their values to the settings, the store
 * and the profile. The constructor loads the pages from the current state, DoModal shows them, and
 * Apply runs only after OK. Apply writes some values only when they differ from the old state and
 * others every time. What the File and Recording pages have already changed in the store is only
 * saved to the profile here.
 */
#include "dialogs/options/OptionsSheet.h"

#include "window_logic/SettingsProfile.h"
#include "window_logic/SwitchCodec.h"
#include "dialogs/options/OptionDiskMonPage.h"
#include "dialogs/options/OptionFilePage.h"
#include "dialogs/options/OptionLogPage.h"
#include "dialogs/options/OptionSwitchPages.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

void WriteInt(unsigned name, int value) { ProfileSection::WriteInt(ResString(name), value); }
void WriteString(unsigned name, const std::string& value) { ProfileSection::WriteString(ResString(name), value); }

} // namespace

COptionsSheet::COptionsSheet(MainSettings& mainSettings, Collaborators collaborators, QWidget* parent)
    : settings(mainSettings),
      c(std::move(collaborators)),
      sheet(QStringLiteral("Kelvra Options"), parent)
{
    // store() looks at the member c, which must be set by now; the constructor's argument has been
    // moved from.
    SettingsStore& st = store();
    // Remembered because the File page changes the store while the sheet is open; by the time of
    // Apply the old value would be gone.
    resetAtRestartAtOpen = st.GetResetIndexAtRestart();

    logPage = new COptionLogPropertyPage();
    logPage->enabled = settings.loggingEnabled;
    logPage->useRecordDirectory = st.GetLogDirIsRecordDir();
    logPage->directory = st.GetLogDirectory();
    logPage->fileName = st.GetLogFileName();

    diskPage = new COptionDiskMonPropertyPage();
    diskPage->enabled = settings.diskMonitorEnabled;
    diskPage->cancelStart = settings.cancelStartIfShort;
    diskPage->levels = {settings.diskInfoMb, settings.diskWarnMb, settings.diskErrorMb};

    // The function is copied, not moved, since Apply may call c.resetFileIndex itself.
    filePage = new COptionFileNamePropertyPage(st, c.resetFileIndex);

    snmpPage = new COptionSnmpPropertyPage();
    snmpPage->trapSending = settings.trapSending;

    schedulePage = new COptionSchedulePropertyPage();
    schedulePage->autoResume = settings.scheduleResume;

    recordingPage = new COptionRecordingPropertyPage(st);

    for (ui::PropertyPage* page :
         std::initializer_list<ui::PropertyPage*>{logPage, diskPage, filePage, snmpPage, schedulePage, recordingPage})
        sheet.AddPage(page);
}

COptionsSheet::~COptionsSheet() = default;

SettingsStore& COptionsSheet::store() const { return c.store ? *c.store : GetSettingsStore(); }

OptionsChanges COptionsSheet::DoModal()
{
    // Any other way of closing returns the default result, with accepted false and nothing
    // applied.
    if (sheet.DoModal() != ui::IDOK)
        return {};
    return Apply();
}

OptionsChanges COptionsSheet::Apply()
{
    SettingsStore& st = store();
    OptionsChanges changes;
    changes.accepted = true;

    // The comparison must come before the assignment: it alone sets loggingChanged, on which the
    // caller tells the logging thread.
    if (logPage->enabled != settings.loggingEnabled) {
        settings.loggingEnabled = logPage->enabled;
        changes.loggingChanged = true;
        SaveSwitch(IDS_ENABLE_MESSAGE_LOG, SwitchEncoding::TwoOne, logPage->enabled);
    }
    // This switch, the directory and the file name live in the store, not in settings, so the
    // store is the old state to compare with.
    if (logPage->useRecordDirectory != st.GetLogDirIsRecordDir()) {
        st.SetLogDirIsRecordDir(logPage->useRecordDirectory);
        SaveSwitch(IDS_LOG_DIR_IS_RECORD_DIR, SwitchEncoding::TwoOneNoWriteBack, logPage->useRecordDirectory);
    }
    if (logPage->directory != st.GetLogDirectory()) {
        st.SetLogDirectory(logPage->directory);
        WriteString(IDS_LOG_DIRECTORY, logPage->directory);
    }
    if (logPage->fileName != st.GetLogFileName()) {
        st.SetLogFileName(logPage->fileName);
        WriteString(IDS_LOG_FILE_NAME, logPage->fileName);
    }

    // From here to the error level there is no comparison: the values are written on each OK, and
    // no change is reported.
    settings.diskMonitorEnabled = diskPage->enabled;
    SaveSwitch(IDS_DISK_MONITORING, SwitchEncoding::TwoOne, diskPage->enabled);
    settings.cancelStartIfShort = diskPage->cancelStart;
    SaveSwitch(IDS_CANCEL_START_IF_SHORT, SwitchEncoding::TwoOne, diskPage->cancelStart);
    settings.diskInfoMb = diskPage->levels.infoMb;
    settings.diskWarnMb = diskPage->levels.warnMb;
    settings.diskErrorMb = diskPage->levels.errorMb;
    WriteInt(IDS_DISK_INFO_LEVEL, settings.diskInfoMb);
    WriteInt(IDS_DISK_WARNING_LEVEL, settings.diskWarnMb);
    WriteInt(IDS_DISK_ERROR_LEVEL, settings.diskErrorMb);

    SaveSwitch(IDS_ERASE_ONLY_OWN_FILES, SwitchEncoding::TwoOne, st.GetEraseOnlyOwnFiles());
    SaveSwitch(IDS_RESET_INDEX_AT_RESTART, SwitchEncoding::TwoOneDefaultOff, st.GetResetIndexAtRestart());
    // Compares with the value at opening, so a switch clicked twice resets nothing: off at
    // opening, on after one click, off again after two. With an empty function fileIndexReset
    // stays false.
    if (st.GetResetIndexAtRestart() != resetAtRestartAtOpen && c.resetFileIndex) {
        c.resetFileIndex();
        changes.fileIndexReset = true;
    }

    if (snmpPage->trapSending != settings.trapSending) {
        settings.trapSending = snmpPage->trapSending;
        changes.trapSendingChanged = true;
        SettingsProfile::SaveTrapSending(snmpPage->trapSending);
    }
    if (schedulePage->autoResume != settings.scheduleResume) {
        settings.scheduleResume = schedulePage->autoResume;
        SaveSwitch(IDS_SCHEDULE_RESUME, SwitchEncoding::OneZeroOnlyOne, schedulePage->autoResume);
    }
    SaveSwitch(IDS_RAW_MODE, SwitchEncoding::OneZeroOnlyOne, st.GetRawMode());
    return changes;
}
