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
#include "res/StringTable.h"
#include "ui/MenuBar.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

#include <vorez/VzConstants.h>

#include <initializer_list>

namespace {

const std::initializer_list<int> kOptionGroup = {IDC_OPTION_SINGLE,       IDC_OPTION_MULTIPLE,
                                                 IDC_LOOP_FILE,           IDC_ERASE_MAX_FILES,
                                                 IDC_ERASE_AFTER,         IDC_ERASE_HOURS,
                                                 IDC_HOUR_LABEL,          IDC_MAX_FILES,
                                                 IDC_FILE_LABEL,          IDC_DURATION_ESTIMATE_LABEL,
                                                 IDC_SIZE_ESTIMATE_LABEL, IDC_REQUIRED_SIZE_LABEL,
                                                 IDC_DURATION_ESTIMATE,   IDC_SIZE_ESTIMATE,
                                                 IDC_REQUIRED_SIZE,       IDC_SIZE_ESTIMATE_UNIT,
                                                 IDC_REQUIRED_SIZE_UNIT};
const std::initializer_list<int> kButtons = {IDC_RECORD, IDC_STOP, IDC_SCHEDULE, IDC_REMOTE_CONTROL, IDC_PID_FILTER};

} // namespace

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

void CKelvraDlg::EnableOptionGroup(bool enable)
{
    for (int id : kOptionGroup)
        EnableWindow(id, enable);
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
    const bool noAdapter = app.HasFlag(APP_FLAG_NO_ADAPTER);
    const int mode = s.GetRecordMode();
    const int option = s.GetRecordOption();
    const int deletion = s.GetDeletionMethod();
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            EnableWindow(id, on);
    };
    auto fileControls = [&](bool on) {
        enable({IDC_SAVE_AS, IDC_RECORD_FILE}, on);
        EnableMenuCommand(ID_FILE_SAVE_AS, on);
    };
    auto toolsCommands = [&](bool on) {
        EnableMenuCommand(ID_TOOLS_SCHEDULE, on);
        EnableMenuCommand(ID_TOOLS_PID_FILTERING, on);
    };

    // Stage 1: the state's own settings.
    switch (state) {
    case APP_UNUSABLE:
        recordRequested = false;
        for (int id : kButtons) {
            EnableWindow(id, false);
            SetButtonPressed(id, false);
        }
        if (noAdapter) {
            fileControls(false);
            enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_FILE_DURATION, IDC_FILE_SIZE,
                    IDC_FILE_SIZE_MB_LABEL},
                   false);
            EnableOptionGroup(false);
            toolsCommands(false);
        } else {
            fileControls(true);
            enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_FILE_SIZE_MB_LABEL}, true);
            toolsCommands(true);
            EnableOptionGroup(mode != IDC_MODE_MANUAL);
        }
        enable({IDC_SDI_CHECK, IDC_CHANNEL}, false);
        break;
    case APP_READY:
        recordRequested = false;
        EnableWindow(IDC_RECORD, RecordOffered());
        // Disabled for the run; the port's settings are open again.
        EnableMenuCommand(ID_ADAPTER_SETTINGS, adapterSettingsAvailable);
        SetButtonPressed(IDC_RECORD, false);
        EnableWindow(IDC_STOP, false);
        SetButtonPressed(IDC_STOP, true);
        enable({IDC_SCHEDULE, IDC_REMOTE_CONTROL, IDC_PID_FILTER}, true);
        SetButtonPressed(IDC_SCHEDULE, scheduleMode);
        SetButtonPressed(IDC_REMOTE_CONTROL, remoteControl);
        SetButtonPressed(IDC_PID_FILTER, s.GetPidFilterActive());
        enable({IDC_MODULATION, IDC_MODULATION_OPTION, IDC_FREQUENCY, IDC_CHANNEL, IDC_IP_ADDRESS, IDC_ADAPTER,
                IDC_HIDDEN_EDIT},
               true);
        fileControls(true);
        break;
    case APP_STARTING:
        EnableWindow(IDC_RECORD, false);
        SetButtonPressed(IDC_RECORD, true);
        EnableWindow(IDC_STOP, true);
        SetButtonPressed(IDC_STOP, false);
        enable({IDC_MODULATION, IDC_MODULATION_OPTION, IDC_FREQUENCY, IDC_CHANNEL, IDC_IP_ADDRESS, IDC_BIT_RATE,
                IDC_ADAPTER, IDC_SDI_CHECK, IDC_PLP, IDC_DATA_SLICE, IDC_PLP_EDIT, IDC_HIDDEN_EDIT},
               false);
        fileControls(false);
        EnableMenuCommand(ID_ADAPTER_SETTINGS, false);
        if (mode == IDC_MODE_MANUAL) {
            enable({IDC_MODE_DURATION, IDC_MODE_SIZE}, false);
            EnableOptionGroup(false);
        } else {
            if (mode == IDC_MODE_DURATION)
                enable({IDC_MODE_SIZE, IDC_MODE_MANUAL}, false);
            else
                enable({IDC_MODE_DURATION, IDC_MODE_MANUAL}, false);
            EnableOptionGroup(true);
            EnableWindow(IDC_LOOP_FILE, false);
        }
        if (option == IDC_OPTION_MULTIPLE) {
            enable({IDC_OPTION_SINGLE, IDC_LOOP_FILE}, false);
            if (deletion == DELETION_BY_AGE)
                enable({IDC_FILE_LABEL, IDC_ERASE_MAX_FILES}, false);
            else if (deletion == DELETION_BY_COUNT)
                enable({IDC_HOUR_LABEL, IDC_ERASE_AFTER}, false);
            else if (deletion == DELETION_NONE)
                enable({IDC_HOUR_LABEL, IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES}, false);
        } else {
            enable({IDC_OPTION_MULTIPLE, IDC_HOUR_LABEL, IDC_FILE_LABEL, IDC_ERASE_MAX_FILES, IDC_ERASE_AFTER,
                    IDC_MAX_FILES, IDC_ERASE_HOURS},
                   false);
        }
        break;
    case APP_RECORDING:
        break;
    case APP_STOPPING:
        EnableWindow(IDC_SDI_CHECK, manager.PortHasSdi() && manager.PortHasAsi());
        enable({IDC_BIT_RATE, IDC_PLP, IDC_DATA_SLICE, IDC_PLP_EDIT}, true);
        toolsCommands(true);
        enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE,
                IDC_LOOP_FILE, IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES},
               true);
        break;
    default:
        break;
    }

    // Stage 2: for every state.
    if (manager.PortHasSdi() && IsDlgButtonChecked(IDC_SDI_CHECK) == ui::BST_CHECKED) {
        SetDlgItemText(IDC_PACKET_SIZE_LABEL, QStringLiteral("Format:"));
        SetDlgItemText(IDC_PACKET_SIZE_UNIT, QString());
    } else {
        // Every other port's own label, not what the previous port left.
        SetDlgItemText(IDC_PACKET_SIZE_LABEL, QStringLiteral("Packet Size:"));
        SetDlgItemText(IDC_PACKET_SIZE_UNIT, QStringLiteral("Byte"));
    }
    if (state == APP_READY) {
        toolsCommands(true);
        enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_FILE_SIZE_MB_LABEL, IDC_MODE_MANUAL}, true);
        EnableWindow(IDC_FILE_DURATION, mode == IDC_MODE_DURATION);
        EnableWindow(IDC_FILE_SIZE, mode == IDC_MODE_SIZE);
        if (mode == IDC_MODE_MANUAL) {
            EnableOptionGroup(false);
        } else {
            EnableOptionGroup(true);
            const bool multiple = option == IDC_OPTION_MULTIPLE;
            EnableWindow(IDC_LOOP_FILE, !multiple);
            enable(
                {IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES, IDC_ERASE_HOURS, IDC_HOUR_LABEL, IDC_MAX_FILES, IDC_FILE_LABEL},
                multiple);
        }
    }
    if (mode != IDC_MODE_MANUAL && option == IDC_OPTION_MULTIPLE) {
        const bool byAge = deletion == DELETION_BY_AGE;
        enable({IDC_MAX_FILES, IDC_FILE_LABEL}, !byAge);
        enable({IDC_ERASE_HOURS, IDC_HOUR_LABEL}, byAge);
    }

    // Stage 3's two colours; its status text is ShowStateText's.
    if (noAdapter)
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
