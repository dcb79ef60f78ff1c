// The six timers of the main window.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/RunTime.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"

#include <vorez/VzConstants.h>

namespace {

constexpr std::int32_t kTidDevice = 122;

RecordTimes TimesOf(const CKelvraDlg& d)
{
    return {d.fileStartTime,
            d.fileEndTime,
            d.taskStartTime,
            d.periodElapsed,
            d.splitPending,
            d.fileRunTimeText.toStdString(),
            d.taskRunTimeText.toStdString()};
}

SplitSettings SplitOf(const CKelvraDlg& d)
{
    const SettingsStore& s = GetSettingsStore();
    return {s.GetRecordMode(), s.GetRecordOption(), s.GetLoopFile(), s.GetDeletionMethod(),
            s.GetMaxFiles(),   d.fileDurationSec,   std::nullopt};
}

// Run-time displays and the File Duration split, only while recording.
void RunTimes(CKelvraDlg& d)
{
    RecordTimes t = TimesOf(d);
    const SplitSettings split = SplitOf(d);
    const std::int64_t now = d.clock.NowSeconds();
    const RunTimePass pass = RunTimerPass(t, GetKelvraApp().appState.load(), split, now);
    if (!pass.ran)
        return;
    d.fileStartTime = t.fileStartTime;
    d.fileEndTime = t.fileEndTime;
    d.periodElapsed = t.periodElapsed;
    d.splitPending = t.splitPending;
    d.fileRunTimeText = QString::fromStdString(t.fileRunTimeText);
    d.taskRunTimeText = QString::fromStdString(t.taskRunTimeText);
    if (pass.fileTextChanged)
        d.fileRunTimeDisplay->SetWindowText(d.fileRunTimeText);
    d.taskRunTimeDisplay->SetWindowText(d.taskRunTimeText);
    if (pass.sendDurationElapsed)
        CKelvraDlg::SendToWorker(WM_DURATION_ELAPSED, NewPayload<std::int64_t>(now), 0);
    if (pass.stop)
        d.OnStop();
}

} // namespace

void CKelvraDlg::OnTimer(int timerId)
{
    switch (timerId) {
    case 1:
        RunTimes(*this);
        break;
    case 2: {
        RefreshStatusDisplay();
        UpdateSizeDisplays();
        const AppState state = GetKelvraApp().appState.load();
        if (state == APP_RECORDING || state == APP_STOPPING)
            ShowBufferLoad();
        AdapterManager& manager = AdapterManager::GetInstance();
        if (manager.IsAttached() && manager.PortHasDemod()) {
            ShowWindow(IDC_RF_LEVEL, true);
            ShowWindow(IDC_RF_LEVEL_LABEL, true);
            ShowRfLevel(manager.GetDeviceType());
        } else if (manager.GetDeviceType() == kTidDevice) {
            std::int32_t status = VZ_STREAMID_NONE;
            std::int32_t id = 0;
            manager.GetStreamIdStatus(status, id);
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
        RunTimes(*this);
        break;
    case 7:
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
    RecordTimes t = TimesOf(*this);
    if (!UpdateFileRunTime(t, SplitOf(*this), clock.NowSeconds()))
        return;
    fileRunTimeText = QString::fromStdString(t.fileRunTimeText);
    fileRunTimeDisplay->SetWindowText(fileRunTimeText);
}
