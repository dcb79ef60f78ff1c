// The application state and what the recording threads report back: the
// enabling of the controls per state, the status texts, the size and
// disk-space displays with the disk monitor, the buffer load, the overflow
// alarm and the window title of the SNMP instance.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/WorkerThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/ReportMessage.h"
#include "engine/threads/ThreadMessages.h"
#include "window_logic/SizeLadders.h"
#include "res/HouseColors.h"
#include "window_logic/StateControls.h"
#include "res/StringTable.h"
#include "ui/MenuBar.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

#include <vorez/VzConstants.h>

void CKelvraDlg::SetState(int state)
{
    UpdateControlsForState(state);
    GetKelvraApp().appState = static_cast<AppState>(state);
}

void CKelvraDlg::RefreshControls() { ApplyStateControls(GetKelvraApp().appState.load()); }

bool CKelvraDlg::RecordOffered() const
{
    // An SDI input records only a signal whose standard is known.
    return receptionReady && (!GetSettingsStore().GetSdiMode() || sdiSignalValid);
}

void CKelvraDlg::UpdateControlsForState(int state)
{
    ApplyStateControls(state);
    ShowStateText(state);
}

void CKelvraDlg::ApplyStateControls(int state)
{
    CKelvraApp& app = GetKelvraApp();
    AdapterManager& manager = AdapterManager::GetInstance();
    const SettingsStore& s = GetSettingsStore();
    StateWindowSettings in;
    in.recordMode = s.GetRecordMode();
    in.recordOption = s.GetRecordOption();
    in.deletionMethod = s.GetDeletionMethod();
    in.pidFilterActive = s.GetPidFilterActive();
    in.noAdapter = app.HasFlag(APP_FLAG_NO_ADAPTER);
    in.recordOffered = RecordOffered();
    in.adapterSettingsAvailable = adapterSettingsAvailable;
    in.scheduleMode = scheduleMode;
    in.remoteControl = remoteControl;
    in.sdiChecked = IsDlgButtonChecked(IDC_SDI_CHECK) == ui::BST_CHECKED;
    const StatePortTraits port{manager.PortHasSdi(), manager.PortHasAsi()};

    const StateControls layout = LayOutStateControls(static_cast<AppState>(state), in, port);
    if (layout.recordRequestCleared)
        recordRequested = false;
    for (const auto& [id, control] : layout.controls)
        ApplyControlLayout(id, control);
    for (const auto& [id, on] : layout.menuCommands)
        EnableMenuCommand(id, on);

    // The two colours follow what the controls show now.
    if (in.noAdapter)
        adapterCombo->SetBkColor(house::kRejectedBk);
    else if (adapterCombo->isEnabled())
        adapterCombo->SetBkColor(house::kNormalBk);
    if (app.HasFlag(APP_FLAG_FILE_ERROR))
        recordFileEdit->SetBkColor(house::kRejectedBk);
    else if (recordFileEdit->isEnabled())
        recordFileEdit->SetBkColor(house::kNormalBk);
}

void CKelvraDlg::ShowStateText(int state)
{
    CKelvraApp& app = GetKelvraApp();
    AdapterManager& manager = AdapterManager::GetInstance();
    const bool noAdapter = app.HasFlag(APP_FLAG_NO_ADAPTER);
    // An alarm text reaches the log when its condition starts, not on every
    // refresh.
    QString alarm;
    if (noAdapter)
        alarm = ui::LoadString(manager.GetStatus() == 2 ? 67 : 69);
    else if (app.HasFlag(APP_FLAG_FILE_ERROR))
        alarm = ui::LoadString(70);
    else if (overflowShown)
        alarm = ui::LoadString(71);
    if (!alarm.isEmpty()) {
        if (alarm != lastStateAlarm)
            ShowAlarm(alarm);
        else
            ShowStatus(alarm);
        lastStateAlarm = alarm;
    } else {
        lastStateAlarm.clear();
        QString text;
        if (state == APP_READY)
            text = ui::LoadString(72);
        else if (state == APP_STARTING || state == APP_RECORDING)
            text = ui::LoadString(73);
        else if (state == APP_STOPPING)
            text = ui::LoadString(76);
        ShowStatus(text);
    }
}

ui::LRESULT CKelvraDlg::OnRecordingStopped(ui::WPARAM wParam, ui::LPARAM)
{
    const auto end = TakePayload<RunEnd>(wParam);
    // A notice of a run that has ended already (the writer ended it by
    // itself while Stop was on its way) would end the run after it.
    if (!end || end->run != currentRun)
        return 0;
    currentRun = 0;
    const AppState state = GetKelvraApp().appState.load();
    if (state == APP_RECORDING || state == APP_STOPPING) {
        ShowSizes(end->currentFileBytes, end->earlierFilesBytes);
        ShowFinalFileRunTime();
    }
    // A scheduled run is undone also when its start failed in the worker.
    if (scheduledStartActive && (state == APP_STARTING || state == APP_RECORDING || state == APP_STOPPING)) {
        scheduleEngine.RunEnded();
        PutBackRecordFile();
    }
    SetState(APP_READY);
    bufferBar->SetPos(0);
    bufferBar->repaint();
    return 0;
}

ui::LRESULT CKelvraDlg::OnHwOverflow(ui::WPARAM, ui::LPARAM)
{
    const AppState state = GetKelvraApp().appState.load();
    if (state == APP_UNUSABLE || state == APP_READY)
        return 0;
    if (!overflowShown) {
        overflowLed->SetWindowText(QStringLiteral("Overflow"));
        overflowShown = true;
        SetState(state);
    }
    overflowLed->SetCheck(1);
    EnableWindow(IDC_CLEAR_ALARM, true);
    reporter.Alarm("Hardware Overflow", false, true);
    return 0;
}

void CKelvraDlg::OnBufferOverflow()
{
    const AppState state = GetKelvraApp().appState.load();
    if (state == APP_UNUSABLE || state == APP_READY)
        return;
    if (!overflowShown) {
        overflowLed->SetWindowText(QStringLiteral("Buffer overflow"));
        overflowShown = true;
        SetState(state);
    }
    overflowLed->SetCheck(1);
    EnableWindow(IDC_CLEAR_ALARM, true);
    reporter.Alarm("Buffer Overflow", false, true);
}

ui::LRESULT CKelvraDlg::OnFileProgress(ui::WPARAM wParam, ui::LPARAM lParam)
{
    auto other = TakePayload<std::uint64_t>(wParam);
    auto current = TakePayload<std::uint64_t>(static_cast<std::uint64_t>(lParam));
    if (GetKelvraApp().appState.load() == APP_RECORDING && other && current)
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
    reorderFile = GetSettingsStore().GetRecordFile();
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

ui::LRESULT CKelvraDlg::OnReorderDone(ui::WPARAM, ui::LPARAM)
{
    reorderInProgress = false;
    SetButtonPressed(IDC_RECORD, recordRequested);
    EnableWindow(IDC_RECORD, !recordRequested);
    SetButtonPressed(IDC_STOP, !recordRequested);
    EnableWindow(IDC_STOP, recordRequested);
    ShowStatus(ui::LoadString(63));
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
    if (GetSettingsStore().GetRecordMode() == IDC_MODE_SIZE && GetKelvraApp().appState.load() == APP_RECORDING)
        fileStartTime = clock.NowSeconds();
    return 0;
}

ui::LRESULT CKelvraDlg::OnResetFileIndex(ui::WPARAM, ui::LPARAM)
{
    SettingsStore& s = GetSettingsStore();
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

ui::LRESULT CKelvraDlg::OnSnmpForwardOn(ui::WPARAM, ui::LPARAM)
{
    CLoggingThread::GetInstance().PostToThread(WM_SNMP_FORWARD_ON, 0, 0);
    return 0;
}

ui::LRESULT CKelvraDlg::OnSnmpInstanceTitle(ui::WPARAM wParam, ui::LPARAM lParam)
{
    auto flag = TakePayload<std::uint8_t>(wParam);
    auto instance = TakePayload<std::int32_t>(static_cast<std::uint64_t>(lParam));
    remoteControlButton->SetIcon(flag && *flag ? IDI_SNMP_CONNECTED : IDI_SNMP_WAITING);
    SetWindowText(QString::asprintf(ui::LoadString(27).toUtf8().constData(), instance ? *instance : 0,
                                    RecordFileName().toUtf8().constData()));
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

void CKelvraDlg::ShowSizes(std::uint64_t currentFileBytes, std::uint64_t otherBytes)
{
    const ShownSizes sizes = ShowSizesFor(currentFileBytes, otherBytes);
    fileSizeMb = sizes.fileSizeMb;
    usedSpaceMb = sizes.usedSpaceMb;
    fileSizeDisplay->SetText(QString::fromStdString(sizes.file.value));
    SetDlgItemText(IDC_FILE_SIZE_UNIT, QString::fromStdString(sizes.file.unit));
    usedSpaceDisplay->SetText(QString::fromStdString(sizes.used.value));
    SetDlgItemText(IDC_USED_SPACE_UNIT, QString::fromStdString(sizes.used.unit));
    CheckDiskSpace();
}

int CKelvraDlg::CheckDiskSpace()
{
    const DiskCheck check = DiskMonitor().CheckProfileRecordFile(GetKelvraApp().appState.load(), *this, *this);
    if (check.stopRecording)
        OnStop();
    if (check.colours)
        freeSpaceDisplay->SetColor(check.colours->off, check.colours->on);
    for (const DiskNotice& n : check.notices) {
        ShowStatus(QString::fromStdString(n.text));
        reporter(n.level, n.text, false, true);
    }
    freeSpaceDisplay->SetText(QString::fromStdString(check.display.value));
    SetDlgItemText(IDC_FREE_SPACE_UNIT, QString::fromStdString(check.display.unit));
    return check.freeMb;
}

void CKelvraDlg::ShowBufferLoad()
{
    // Read without a send: during a stop the worker waits for the writer.
    const std::int32_t percent = CWorkerThread::GetInstance().BufferLoadPercent();
    bufferBar->SetPos(percent);
    bufferBar->repaint();
    if (percent >= 100)
        OnBufferOverflow();
}

void CKelvraDlg::BlinkPidLed()
{
    if (!GetSettingsStore().GetPidFilterActive())
        return;
    pidLedPhase = !pidLedPhase;
    pidFilterButton->SetIcon(pidLedPhase ? IDI_PID_ON_DIM : IDI_PID_ON);
}

void CKelvraDlg::OnCtlColor()
{
    // The coloured controls paint themselves.
}
