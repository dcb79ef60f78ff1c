// Record and Stop, and the toggle buttons of the button row.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/recording/WorkerThread.h"
#include "engine/threads/ThreadMessages.h"

#include <ctime>

void CKelvraDlg::OnRecordButton() { StartRecording(); }

bool CKelvraDlg::StartRecording()
{
    CKelvraApp& app = GetKelvraApp();
    switch (app.appState.load()) {
    case APP_STARTING:
    case APP_RECORDING:
        return true;
    case APP_READY:
        break;
    default:
        FlashWindow(1);
        return false;
    }
    if (!receptionReady) {
        FlashWindow(1);
        return false;
    }
    CWorkerThread& worker = CWorkerThread::GetInstance();
    recordRequested = true;
    maxSizeMbAtStart = maxSizeMb;
    app.recordStartTime = static_cast<std::int64_t>(std::time(nullptr));
    taskStartTime = fileStartTime = app.recordStartTime.load();
    worker.PostToThread(WM_SET_RECORD_START_TIME, 0, 0);
    SetState(APP_STARTING);
    worker.PostToThread(WM_START_RECORDING, 0, 0);
    return true;
}

ui::LRESULT CKelvraDlg::OnRecordingStarted(ui::WPARAM, ui::LPARAM)
{
    CKelvraApp& app = GetKelvraApp();
    if (app.appState.load() != APP_STARTING)
        return 0;
    overflowLed->SetWindowText(QStringLiteral("Ok"));
    overflowLed->SetCheck(0);
    overflowShown = false;
    app.ClearFlag(APP_FLAG_FILE_ERROR);
    if (recordFileEdit->isEnabled())
        recordFileEdit->SetBkColor(0xFFF5E6);
    SetState(APP_RECORDING);
    return 0;
}

void CKelvraDlg::OnStop()
{
    recordRequested = false;
    if (GetKelvraApp().appState.load() != APP_RECORDING)
        return;
    CWorkerThread::GetInstance().PostToThread(WM_STOP_RECORDING, 0, 0);
    SetState(APP_STOPPING);
}

void CKelvraDlg::OnLoopFileCheck() {}

void CKelvraDlg::OnRemoteControlButton() {}

void CKelvraDlg::OnPidFilterButton() {}
