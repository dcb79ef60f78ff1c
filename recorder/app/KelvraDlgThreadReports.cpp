// What the recording threads report back to the window: the end of a run,
// the overflows, the file progress, the reorder steps, the status texts and
// the message boxes they ask for.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

ui::LRESULT CKelvraDlg::OnRecordingStopped(ui::WPARAM wParam, ui::LPARAM)
{
    const auto end = TakePayload<RunEnd>(wParam);
    // A notice of a run that has ended already (the writer ended it by
    // itself while Stop was on its way) would end the run after it.
    if (!end || end->run != currentRun)
        return 0;
    currentRun = 0;
    const AppState state = app.appState.load();
    if (state == APP_RECORDING || state == APP_STOPPING) {
        ShowSizes(end->currentFileBytes, end->earlierFilesBytes);
        ShowFinalFileRunTime();
        if (!end->failure.empty()) {
            // The worker has logged it.
            runFailure = QString::fromStdString(end->failure);
            lastStateAlarm = runFailure;
            controls.overflowLed->SetWindowText(QStringLiteral("File error"));
            controls.overflowLed->SetCheck(1);
            EnableWindow(IDC_CLEAR_ALARM, true);
        }
    }
    // A scheduled run is undone also when its start failed in the worker.
    if (scheduledStartActive && (state == APP_STARTING || state == APP_RECORDING || state == APP_STOPPING)) {
        scheduleEngine.RunEnded();
        PutBackRecordFile();
    }
    SetState(APP_READY);
    controls.bufferBar->SetPos(0);
    controls.bufferBar->repaint();
    return 0;
}

ui::LRESULT CKelvraDlg::OnHwOverflow(ui::WPARAM, ui::LPARAM)
{
    const AppState state = app.appState.load();
    if (state == APP_UNUSABLE || state == APP_READY)
        return 0;
    if (!overflowShown) {
        controls.overflowLed->SetWindowText(QStringLiteral("Overflow"));
        overflowShown = true;
        SetState(state);
    }
    controls.overflowLed->SetCheck(1);
    EnableWindow(IDC_CLEAR_ALARM, true);
    reporter.Alarm("Hardware Overflow", false, true);
    return 0;
}

void CKelvraDlg::OnBufferOverflow()
{
    const AppState state = app.appState.load();
    if (state == APP_UNUSABLE || state == APP_READY)
        return;
    if (!overflowShown) {
        controls.overflowLed->SetWindowText(QStringLiteral("Buffer overflow"));
        overflowShown = true;
        SetState(state);
    }
    controls.overflowLed->SetCheck(1);
    EnableWindow(IDC_CLEAR_ALARM, true);
    reporter.Alarm("Buffer Overflow", false, true);
}

ui::LRESULT CKelvraDlg::OnFileProgress(ui::WPARAM wParam, ui::LPARAM lParam)
{
    auto other = TakePayload<std::uint64_t>(wParam);
    auto current = TakePayload<std::uint64_t>(static_cast<std::uint64_t>(lParam));
    // A stop drains the buffer into the file: the sizes count on until the
    // run has ended.
    const AppState state = app.appState.load();
    if ((state == APP_RECORDING || state == APP_STOPPING) && other && current)
        ShowSizes(*current, *other);
    return 0;
}

ui::LRESULT CKelvraDlg::OnNewFileCreated(ui::WPARAM, ui::LPARAM lParam)
{
    auto index = TakePayload<std::int32_t>(static_cast<std::uint64_t>(lParam));
    ShowStatus(ui::LoadString(66) + QString::asprintf("%05d", index ? *index : 0));
    return 0;
}

ui::LRESULT CKelvraDlg::OnReorderBegin(ui::WPARAM, ui::LPARAM)
{
    reorderInProgress = true;
    reorderFile = store.GetRecordFile();
    EnableWindow(IDC_RECORD, false);
    EnableWindow(IDC_STOP, false);
    ShowStatus(ui::LoadString(62));
    return 0;
}

ui::LRESULT CKelvraDlg::OnReorderProgress(ui::WPARAM, ui::LPARAM lParam)
{
    ShowStatus(ui::LoadString(61) + QString::asprintf("%02d", static_cast<int>(lParam)) + QStringLiteral("%"));
    return 0;
}

ui::LRESULT CKelvraDlg::OnReorderDone(ui::WPARAM, ui::LPARAM lParam)
{
    const auto failure = TakePayload<std::string>(static_cast<std::uint64_t>(lParam));
    reorderInProgress = false;
    SetButtonPressed(IDC_RECORD, recordRequested);
    EnableWindow(IDC_RECORD, !recordRequested);
    SetButtonPressed(IDC_STOP, !recordRequested);
    EnableWindow(IDC_STOP, recordRequested);
    if (!failure) {
        ShowStatus(ui::LoadString(63));
        return 0;
    }
    // The loop file stayed in wrap order: an alarm until it is cleared, also
    // where the return to Ready comes after it. The file manager has logged it.
    reorderFailure = QString::fromStdString(*failure);
    lastStateAlarm = reorderFailure;
    ShowStatus(reorderFailure);
    controls.overflowLed->SetWindowText(QStringLiteral("Reorder failed"));
    controls.overflowLed->SetCheck(1);
    EnableWindow(IDC_CLEAR_ALARM, true);
    return 0;
}

ui::LRESULT CKelvraDlg::OnGeneratingResult(ui::WPARAM, ui::LPARAM)
{
    ShowStatus(ui::LoadString(64));
    return 0;
}

ui::LRESULT CKelvraDlg::OnErasingTempData(ui::WPARAM, ui::LPARAM)
{
    ShowStatus(ui::LoadString(60));
    return 0;
}

ui::LRESULT CKelvraDlg::OnFileTimeReset(ui::WPARAM, ui::LPARAM)
{
    periodElapsed = true;
    splitPending = false;
    if (store.GetRecordMode() == IDC_MODE_SIZE && app.appState.load() == APP_RECORDING)
        fileStartTime = RunSeconds();
    return 0;
}

ui::LRESULT CKelvraDlg::OnResetFileIndex(ui::WPARAM, ui::LPARAM)
{
    SettingsStore& s = store;
    s.SetFileIndex(s.GetMaxFiles() != 0 ? 1 : 0);
    return 0;
}

ui::LRESULT CKelvraDlg::OnStatusText(ui::WPARAM wParam, ui::LPARAM lParam)
{
    auto text = TakePayload<std::string>(static_cast<std::uint64_t>(lParam));
    if (text)
        ShowStatus(QString::fromStdString(*text));
    else if (wParam != 0)
        ShowStatus(ui::LoadString(static_cast<unsigned>(wParam)));
    return 0;
}

ui::LRESULT CKelvraDlg::OnShowMessageBox(ui::WPARAM wParam, ui::LPARAM)
{
    auto request = TakePayload<MessageBoxRequest>(wParam);
    if (request)
        ui::MessageBox(QString::fromStdString(request->text), QString::fromStdString(request->caption), request->flags,
                       this);
    return 0;
}
