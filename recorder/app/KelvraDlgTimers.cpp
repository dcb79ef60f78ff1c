// The six timers of the main window.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/RunTime.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"

#include <vorez/VzConstants.h>

namespace {

// Device type for which timer 2 shows the stream ID, unless an attached port has a demodulator.
constexpr std::int32_t kTidDevice = 122;

} // namespace

// Copies the members into a snapshot that the run-time rules can change freely; callers copy back
// what they want to keep. The initialisers are positional, so their order must follow the fields
// of RecordTimes.
RecordTimes CKelvraDlg::CurrentRecordTimes() const
{
    return {fileStartTime,
            fileEndTime,
            taskStartTime,
            periodElapsed,
            splitPending,
            fileRunTimeText.toStdString(),
            taskRunTimeText.toStdString()};
}

SplitSettings CKelvraDlg::CurrentSplitSettings() const
{
    const SettingsStore& s = store;
    return {s.GetRecordMode(), s.GetRecordOption(), s.GetLoopFile(), fileDurationSec, writer.WritesLastSeriesFile()};
}

// Whole seconds of the tick count, rounded down: 12999 ms gives 12. RunTimes measures with these,
// while the payload it posts carries clock.NowSeconds().
std::int64_t CKelvraDlg::RunSeconds() const { return static_cast<std::int64_t>(clock.TickMs() / 1000); }

// Run-time displays and the File Duration split, only while recording.
void CKelvraDlg::RunTimes()
{
    RecordTimes t = CurrentRecordTimes();
    const SplitSettings split = CurrentSplitSettings();
    const std::int64_t now = RunSeconds();
    const RunTimePass pass = RunTimerPass(t, app.appState.load(), split, now);
    // A pass that did not run leaves the members and both displays as they were.
    if (!pass.ran)
        return;
    // taskStartTime is left out: this method never moves it.
    fileStartTime = t.fileStartTime;
    fileEndTime = t.fileEndTime;
    periodElapsed = t.periodElapsed;
    splitPending = t.splitPending;
    fileRunTimeText = QString::fromStdString(t.fileRunTimeText);
    taskRunTimeText = QString::fromStdString(t.taskRunTimeText);
    if (pass.fileTextChanged)
        controls.fileRunTimeDisplay->SetWindowText(fileRunTimeText);
    controls.taskRunTimeDisplay->SetWindowText(taskRunTimeText);
    if (pass.sendDurationElapsed)
        SendToWorker(WM_DURATION_ELAPSED, NewPayload<std::int64_t>(clock.NowSeconds()), 0); // names the next file
    // Comes last, so that OnStop finds the members already brought up to date.
    if (pass.stop)
        OnStop();
}

// Timers 1 and 6 both call RunTimes, so either one refreshes the run times. Ids without a case,
// such as 4, are ignored.
void CKelvraDlg::OnTimer(int timerId)
{
    switch (timerId) {
    case 1:
        RunTimes();
        break;
    case 2: {
        RefreshStatusDisplay();
        AutostartAfterRefresh();
        UpdateSizeDisplays();
        const AppState state = app.appState.load();
        if (state == APP_RECORDING || state == APP_STOPPING)
            ShowBufferLoad();
        // The RF level goes first: the stream ID is queried only when no attached port with a
        // demodulator has used this tick.
        if (adapters.IsAttached() && adapters.PortHasDemod()) {
            ShowWindow(IDC_RF_LEVEL, true);
            ShowWindow(IDC_RF_LEVEL_LABEL, true);
            ShowRfLevel(adapters.GetDeviceType());
        } else if (adapters.GetDeviceType() == kTidDevice) {
            std::int32_t status = VZ_STREAMID_NONE;
            std::int32_t id = 0;
            adapters.GetStreamIdStatus(status, id);
            statusBar->ShowTid(status == 2, static_cast<unsigned>(id));
        }
        break;
    }
    case 3:
        if (scheduleMode)
            RunSchedulePass();
        break;
    case 5:
        // The SNMP link's connect and keep-alive, whether remote control is on or not.
        PostToSnmpThread(WM_SNMP_CONNECT, 0, 0);
        break;
    case 6:
        BlinkPidLed();
        // It builds nothing while hidden.
        if (adapterInfoDlg != nullptr)
            adapterInfoDlg->RefreshInfo(false);
        RunTimes();
        break;
    case 7:
        // Reloaded first, so that the search below works on the current table.
        ReloadScheduleTable();
        if (scheduleMode) {
            const int index = FindClosestSchedule();
            if (index > 0)
                ShowNextSchedule(index);
        }
        break;
    default:
        break;
    }
}

void CKelvraDlg::ShowFinalFileRunTime()
{
    // Of the snapshot only the text is kept; changes to the times in t are dropped here.
    RecordTimes t = CurrentRecordTimes();
    if (!UpdateFileRunTime(t, CurrentSplitSettings(), RunSeconds()))
        return;
    fileRunTimeText = QString::fromStdString(t.fileRunTimeText);
    controls.fileRunTimeDisplay->SetWindowText(fileRunTimeText);
}
