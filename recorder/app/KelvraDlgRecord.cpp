// Record and Stop, and the toggle buttons of the button row.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "window_logic/StartCheck.h"
#include "core/KelvraApp.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "res/HouseColors.h"
#include "res/StringTable.h"
#include "ui/StringTable.h"

namespace {

// Carries a recording from the Record button to Stop and flips two toggles of the button row.
// StartRecording fills a StartSituation from the store and the window's fields and has it checked
// twice; ApplyStartCheck carries out each result. It then posts WM_START_RECORDING with a run
// number and enters APP_STARTING. OnRecordingStarted moves on to APP_RECORDING for that run number
// alone, and OnStop leads from there to APP_STOPPING. recordRequested, set by a start and cleared
// by OnStop, is what locks Loop File and the erase options.
constexpr ui::COLORREF kDiskAlarmUnlit = 0x0A3C50;
constexpr ui::COLORREF kDiskAlarmLit = 0x0000FF;
constexpr int kRefusedFlashes = 3;

} // namespace

void CKelvraDlg::OnRecordButton() { StartRecording(); }

// What a check asks of the window, then its texts in order. True when the
// start goes on.
bool CKelvraDlg::ApplyStartCheck(const StartCheckResult& r)
{
    // PutBackRecordFile also clears scheduledStartActive. That is how RunSchedulePass sees after a
    // refused start that the file is back already and does not put it back again.
    if (r.undoScheduledStart)
        PutBackRecordFile();
    if (r.diskAlarmColours)
        controls.freeSpaceDisplay->SetColor(kDiskAlarmUnlit, kDiskAlarmLit);
    // Three cases: an empty result leaves the flag as it is, a held true sets it and a held false
    // clears it. Test the holder before the value.
    if (r.sdiSignalInvalid) {
        if (*r.sdiSignalInvalid)
            app.SetFlag(APP_FLAG_SDI_SIGNAL_INVALID);
        else
            app.ClearFlag(APP_FLAG_SDI_SIGNAL_INVALID);
    }
    if (r.applySdiSetup)
        PrepareSdiCapture();
    if (r.eraseHoursRed)
        controls.eraseHoursEdit->SetBkColor(*r.eraseHoursRed ? house::kRejectedBk : house::kNormalBk);
    if (r.maxFilesRed)
        controls.maxFilesEdit->SetBkColor(*r.maxFilesRed ? house::kRejectedBk : house::kNormalBk);
    // Nothing here takes the red away again; OnRecordingStarted does that once a run records.
    if (r.recordFileRed)
        controls.recordFileEdit->SetBkColor(house::kRejectedBk);
    if (r.clearPeriodElapsed)
        periodElapsed = false;
    for (const StartNotice& n : r.notices) {
        ShowStatus(QString::fromStdString(n.text));
        if (n.level == LOG_ALARM)
            reporter.Alarm(n.text, false, true);
        else
            reporter.Warning(n.text, false);
        if (n.flash)
            FlashWindow(kRefusedFlashes);
    }
    // Notices can come with a start that goes on, so their number and level do not decide the
    // answer.
    return !r.refused;
}

// Every refusal turns the two Tools commands on again before it answers false; a new path that
// returns false must do the same. A true answer leaves them off.
bool CKelvraDlg::StartRecording()
{
    SettingsStore& s = store;
    auto toolsCommands = [this](bool on) {
        EnableMenuCommand(ID_TOOLS_SCHEDULE, on);
        EnableMenuCommand(ID_TOOLS_PID_FILTERING, on);
    };
    toolsCommands(false);

    // maxFileSizeBytes is filled in further down, just before the second check, once the limit has
    // been worked out for the present settings.
    StartSituation situation;
    FillFromStore(situation, s);
    situation.reorderInProgress = reorderInProgress;
    situation.reorderFile = reorderFile;
    situation.diskMonitorEnabled = diskMonitorEnabled;
    situation.cancelStartIfShort = cancelStartIfShort;
    situation.freeDiskMb = freeDiskMb;
    situation.diskErrorMb = diskErrorMb;
    situation.sdiSignalValid = sdiSignalValid;
    situation.tsRateMbps = tsRateMbps;
    situation.scheduledStartActive = scheduledStartActive;

    const StartCheck check;
    const StartCheckResult before = check.BeforeStart(situation);
    // Stored before the result is applied, so the value holds after a refusal too.
    s.SetDetailedReport(before.detailedReport);
    if (!ApplyStartCheck(before)) {
        toolsCommands(true);
        return false;
    }

    // Nothing can start from these states; answering true would tell
    // autostart, the scheduler and the link that a recording started.
    const AppState state = app.appState.load();
    if (state != APP_READY && state != APP_STARTING && state != APP_RECORDING) {
        FlashWindow(kRefusedFlashes);
        toolsCommands(true);
        return false;
    }

    // Kept for edits during the run: OnKillfocusFileSize hands it to FileSizeAccepted.
    maxSizeMbAtStart = maxSizeMb;
    const std::int64_t now = RunSeconds();
    // Both file times count in RunSeconds, not in clock time: a start at 500 with a duration of
    // 3600 gives an end at 4100.
    fileStartTime = now;
    fileEndTime = now + fileDurationSec;
    // The file manager compares it with the files' times.
    app.recordStartTime = clock.NowSeconds();
    worker.PostToThread(WM_SET_RECORD_START_TIME, 0, 0);
    splitPending = false;
    periodElapsed = false;
    // A run already starting or recording keeps its number and gets no second WM_START_RECORDING;
    // only its times and flags are renewed.
    if (state != APP_READY) {
        recordRequested = true;
        return true;
    }

    UpdateMaxFileSize();
    UpdateSizeDisplays();
    situation.maxFileSizeBytes = maxFileSizeBytes;
    if (!ApplyStartCheck(check.OnTarget(situation))) {
        toolsCommands(true);
        return false;
    }

    // Each start gets its own number. If run 5 has begun, a late answer for run 4 fails the
    // comparison in OnRecordingStarted and changes nothing.
    currentRun = ++lastRun;
    worker.PostToThread(WM_START_RECORDING, currentRun, 0);
    if (s.GetDetailedReport())
        reporter.Info(DetailedReportText(s), false, true);
    SetState(APP_STARTING);
    taskStartTime = RunSeconds();
    recordRequested = true;
    return true;
}

ui::LRESULT CKelvraDlg::OnRecordingStarted(ui::WPARAM wParam, ui::LPARAM)
{
    // The state test also drops a second answer for the same run, since the first has moved the
    // state to APP_RECORDING.
    if (app.appState.load() != APP_STARTING || wParam != currentRun)
        return 0;
    controls.overflowLed->SetWindowText(QStringLiteral("Ok"));
    controls.overflowLed->SetCheck(0);
    overflowShown = false;
    reorderFailure.clear();
    runFailure.clear();
    app.ClearFlag(APP_FLAG_FILE_ERROR);
    if (controls.recordFileEdit->isEnabled())
        controls.recordFileEdit->SetBkColor(house::kNormalBk);
    // A one-file run into a time-stamped name that was taken records into a
    // numbered one: the field names the file being recorded.
    const std::string programNamed = store.GetProgramNamedRecordFile();
    if (!programNamed.empty() && programNamed == store.GetRecordFile())
        SetDlgItemText(IDC_RECORD_FILE, QStringLiteral(" ") + QString::fromStdString(writer.RecordedFileName()));
    SetState(APP_RECORDING);
    return 0;
}

void CKelvraDlg::OnStop()
{
    recordRequested = false;
    // The first Stop moves the state on, so a second press finds APP_STOPPING and posts nothing.
    if (app.appState.load() != APP_RECORDING)
        return;
    worker.PostToThread(WM_STOP_RECORDING, 0, 0);
    SetState(APP_STOPPING);
}

void CKelvraDlg::OnLoopFileCheck()
{
    const bool checked = IsDlgButtonChecked(IDC_LOOP_FILE) == ui::BST_CHECKED;
    if (recordRequested) {
        // The tick has already changed when this runs, so undoing it means setting the opposite of
        // what was read.
        CheckDlgButton(IDC_LOOP_FILE, checked ? ui::BST_UNCHECKED : ui::BST_CHECKED);
        return;
    }
    store.SetLoopFile(checked);
    ProfileSection::WriteInt(ResString(49), checked ? 1 : 0);
}

void CKelvraDlg::OnPidFilterButton()
{
    SettingsStore& s = store;
    // The new value comes from the store, not from the button, so DlgMibState can call this
    // without touching the control first.
    const bool on = !s.GetPidFilterActive();
    controls.pidFilterButton->SetIcon(on ? IDI_PID_ON : IDI_PID_OFF);
    ShowStatus(ui::LoadString(on ? 1373 : 1374));
    s.SetPidFilterActive(on);
    SetButtonPressed(IDC_PID_FILTER, on);
    ProfileSection::WriteInt(ResString(97), on ? 1 : 0);
}
