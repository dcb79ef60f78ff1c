// The SNMP link in the window: requests answered from the window's state
// (a SET runs the same operations as the operator's controls), the remote
// control button, and what the window posts to the SNMP processing thread.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "window_logic/MibTable.h"
#include "window_logic/MibValues.h"
#include "window_logic/RecordFilePath.h"
#include "window_logic/RecordOptions.h"
#include "window_logic/ScheduleStore.h"
#include "window_logic/SettingsProfile.h"
#include "core/DeviceTypes.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/PidExpression.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/TempString.h"
#include "engine/threads/ThreadMessages.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "snmp_link/SnmpProcessingThread.h"
#include "ui/StringTable.h"

#include <vorez/VzConstants.h>
#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzResult.h>
#include <vorez/VzTsIpPars.h>

#include <cstring>

namespace {

constexpr int kMibStatusOk = SNMP_ST_OK;
constexpr int kMibBadValue = SNMP_ST_BADVALUE;
constexpr int kMibGenErr = SNMP_ST_GENERR;

// The window as the recorder's variables see it.
class WindowMib final : public MibTarget {
public:
    explicit WindowMib(CKelvraDlg& dlg) : dlg(dlg) {}

    void EnterIpGroup() override { work = *GetSettingsStore().GetIpParameters(); }
    MibValue Get(MibVar var, int index) override;
    std::uint8_t Set(MibVar var, int index, const MibValue& value) override;

private:
    static MibValue Number(std::int32_t n) { return MibValue{n, {}}; }
    static MibValue Text(std::string text) { return MibValue{0, std::move(text)}; }
    std::string AdapterInfo();
    std::int32_t StoreCaptureMethod();
    std::uint8_t SetIp(MibVar var, const MibValue& value);
    bool ApplyIp();
    std::uint8_t SetPidExpression(const std::string& text);

    CKelvraDlg& dlg;
    VzTsIpPars work{};
};

std::string WindowMib::AdapterInfo()
{
    AdapterManager& manager = AdapterManager::GetInstance();
    std::string text = "Adapter Info: ";
    if (manager.GetInputPortCount() < 1)
        return text + "No input adapter available";
    std::string pn, ec;
    if (manager.ReadVpd("PN", pn) != VOREZ_OK)
        pn = "PN resource not found";
    if (manager.ReadVpd("EC", ec) != VOREZ_OK)
        ec.clear();
    text += TempString("Type: %s %s. ", pn.c_str(), ec.c_str()).str();
    if (const VzHwFuncDesc* f = manager.GetSelectedFunction())
        text += TempString("Location: %s. ", VzDescString(*f, VZ_DESC_TYPE_LOCATION).c_str()).str();
    int firmware = 0;
    if (manager.GetFirmwareVersion(firmware) == VOREZ_OK)
        text += TempString("Firmware: V%d. ", firmware).str();
    std::string item;
    if (manager.ReadVpd("SN", item) == VOREZ_OK)
        text += TempString("Serial#: %s. ", item.c_str()).str();
    if (manager.ReadVpd("XT", item) == VOREZ_OK)
        text += TempString("Crystal: %s. ", item.c_str()).str();
    return text;
}

// The capture combo box's choice becomes the stored capture method; in SDI
// mode only, where the combo box holds the capture methods (otherwise it
// holds channels or protocols).
std::int32_t WindowMib::StoreCaptureMethod()
{
    SettingsStore& s = GetSettingsStore();
    if (s.GetSdiMode() && dlg.ComboGetCurSel(IDC_CHANNEL) >= 0)
        s.SetSdiCaptureMethod(dlg.ComboGetCurSel(IDC_CHANNEL));
    return s.GetSdiCaptureMethod();
}

MibValue WindowMib::Get(MibVar var, int index)
{
    SettingsStore& s = GetSettingsStore();
    AdapterManager& manager = AdapterManager::GetInstance();
    std::int64_t rate = 0;
    bool locked = false;
    std::int32_t packetCode = 0;
    auto status = [&] { manager.GetInputStatus(rate, locked, packetCode); };

    switch (var) {
    case MibVar::AdapterList: {
        std::string list;
        for (int i = 0; i < dlg.ComboGetCount(IDC_ADAPTER); ++i)
            list += dlg.ComboGetLBText(IDC_ADAPTER, i).toStdString() + " ";
        return Text(list);
    }
    case MibVar::AdapterIndex:
        return Number(std::max(dlg.ComboGetCurSel(IDC_ADAPTER), -1) + 1);
    case MibVar::AdapterInfo:
        return Text(AdapterInfo());
    case MibVar::TsSignal:
        return Number(s.IsTsMode() && dlg.signalLed->GetCheck() == 0 ? 1 : 0);
    case MibVar::TsSync:
        status();
        return Number(packetCode == 2 || packetCode == 3 ? 1 : 0);
    case MibVar::TsPacketSize:
        status();
        return Number(packetCode == 2 ? 188 : packetCode == 3 ? 204 : 0);
    case MibVar::TsRate:
    case MibVar::SdiRate:
        status();
        return Text(std::to_string(static_cast<long long>(rate)));
    case MibVar::SdiMode:
        return Number(dlg.IsDlgButtonChecked(IDC_SDI_CHECK) != 0 ? 1 : 0);
    case MibVar::SdiReserved:
        return Number(s.GetSdiCompression() ? 1 : 0);
    case MibVar::SdiCaptureMethod: {
        const std::int32_t method = StoreCaptureMethod();
        return Number(method == 0 || method == 2 ? 1 : 0);
    }
    case MibVar::SdiReserved2:
        StoreCaptureMethod();
        return Number(1);
    case MibVar::SdiSignal:
        return Number(s.GetSdiMode() && dlg.signalLed->GetCheck() == 0 ? 1 : 0);
    case MibVar::SdiLock:
        return Number(s.GetSdiMode() && dlg.tsSyncLed->GetCheck() == 0 ? 1 : 0);
    case MibVar::SdiVideoLines:
        return Number(MibVideoLines(s.GetIoSubStandard()));
    case MibVar::IpProtocol:
        return Number(MibIpProtocol(work.protocol));
    case MibVar::IpAddress:
        return Text(MibIpText(work.ip));
    case MibVar::IpPort:
        return Number(work.port);
    case MibVar::IpFecMode:
        return Number(work.fecMode);
    case MibVar::IpSourceFilterAddress:
        return Text(MibIpText(work.srcIp));
    case MibVar::IpSourceFilterPort:
        return Number(work.srcPort);
    case MibVar::RecordFile:
        return Text(s.GetRecordFile());
    case MibVar::RecordMode:
        return Number(s.GetRecordMode() - IDC_MODE_DURATION);
    case MibVar::FileDuration:
        return Number(static_cast<std::int32_t>(dlg.fileDurationSec));
    case MibVar::FileSizeMb:
        return Number(dlg.maxSizeMb);
    case MibVar::RecordOption:
        return Number(s.GetRecordOption() - IDC_OPTION_SINGLE);
    case MibVar::LoopFile:
        return Number(s.GetLoopFile() ? 1 : 0);
    case MibVar::MaxFiles:
        return Number(s.GetMaxFiles());
    case MibVar::AutoErase: {
        const std::int32_t method = s.GetDeletionMethod();
        return Number(method == DELETION_BY_COUNT ? 1 : method == DELETION_BY_AGE ? 2 : 0);
    }
    case MibVar::EraseAgeHours:
        return Number(s.GetEraseAgeHours());
    case MibVar::DiskFreeMb:
        return Number(dlg.CheckDiskSpace());
    case MibVar::DiskUsedMb:
        return Number(dlg.usedSpaceMb);
    case MibVar::FileSizeNowMb:
        return Number(dlg.fileSizeMb);
    case MibVar::FileRecordedTime:
        return Text(dlg.fileRunTimeText.toStdString());
    case MibVar::ScheduleEntry:
        return Text(ScheduleCommaForm(ProfileSection::ReadScheduleEntry(index)));
    case MibVar::ScheduleList: {
        std::array<std::string, kMibScheduleEntries> stored;
        for (int n = 1; n <= kMibScheduleEntries; ++n)
            stored[std::size_t(n - 1)] = ProfileSection::ReadScheduleEntry(n);
        return Text(ScheduleListText(stored));
    }
    case MibVar::ScheduleFreeIndex: {
        int n = 1;
        while (n <= kMibScheduleEntries && !ProfileSection::ReadScheduleEntry(n).empty())
            ++n;
        return Number(n);
    }
    case MibVar::PidFilterActive:
        return Number(s.GetPidFilterActive() ? 1 : 0);
    case MibVar::PidFilterPositive:
        return Number(s.GetPidFilterPositive() ? 1 : 0);
    case MibVar::PidFilterExpression:
        return Text(s.GetPidFilterString());
    case MibVar::PidFilterDropNull:
        return Number(s.GetPidFilterDropNull() ? 1 : 0);
    case MibVar::Recording: {
        const AppState state = GetKelvraApp().appState.load();
        return Number(state == APP_STARTING || state == APP_RECORDING ? 1 : 0);
    }
    case MibVar::ScheduleMode:
        return Number(dlg.scheduleMode ? 1 : 0);
    case MibVar::RemoteControl:
        return Number(dlg.remoteControl ? 1 : 0);
    case MibVar::TotalRunTime:
        return Text(dlg.taskRunTimeText.toStdString());
    case MibVar::OptionInfo:
        return Text("No Option available yet");
    case MibVar::VersionInfo:
        return Text(MibVersionText());
    }
    return {};
}

// The working record on the port: a network device's reception is halted
// around the change. False when the receiver refused the record.
bool WindowMib::ApplyIp()
{
    AdapterManager& manager = AdapterManager::GetInstance();
    const bool network = manager.GetDeviceType() == DEVICE_TYPE_NETWORK;
    if (network && !manager.StopReception(false))
        dlg.ShowAlarm(QStringLiteral("Error: failed to halt Ethernet port reception"));
    VzResult code = VOREZ_OK;
    const bool applied = manager.SetIpParameters(work, code) && code == VOREZ_OK;
    if (network && !manager.StartReception(true))
        dlg.ShowAlarm(QStringLiteral("Error: failed to start Ethernet port reception"));
    return applied;
}

std::uint8_t WindowMib::SetIp(MibVar var, const MibValue& value)
{
    const std::int32_t n = value.number;
    switch (var) {
    case MibVar::IpProtocol:
        work.protocol = *RecordIpProtocol(n);
        break;
    case MibVar::IpAddress:
    case MibVar::IpSourceFilterAddress: {
        const auto address = ParseMibIpText(value.text);
        if (!address)
            return kMibBadValue;
        std::copy(address->begin(), address->end(), var == MibVar::IpAddress ? work.ip : work.srcIp);
        break;
    }
    case MibVar::IpPort:
        work.port = static_cast<std::uint16_t>(n);
        break;
    case MibVar::IpFecMode:
        work.fecMode = n;
        break;
    case MibVar::IpSourceFilterPort:
        work.srcPort = static_cast<std::uint16_t>(n);
        break;
    default:
        return kMibBadValue;
    }
    if (!ApplyIp())
        return kMibBadValue;

    const bool ipDevice = IsSnmpIpDeviceType(AdapterManager::GetInstance().GetDeviceType());
    const bool showsInControls = var == MibVar::IpProtocol || var == MibVar::IpAddress || var == MibVar::IpPort;
    if (showsInControls && !ipDevice)
        return kMibStatusOk;
    *GetSettingsStore().GetIpParameters() = work;
    switch (var) {
    case MibVar::IpProtocol:
        dlg.ComboSetCurSel(IDC_CHANNEL, n);
        break;
    case MibVar::IpAddress:
        dlg.ipAddress->SetAddress(work.ip[0], work.ip[1], work.ip[2], work.ip[3]);
        break;
    case MibVar::IpPort:
        dlg.SetDlgItemText(IDC_FREQUENCY, QString::number(work.port));
        break;
    case MibVar::IpFecMode:
        ProfileSection::WriteInt(ResString(IDS_IP_FEC_MODE), work.fecMode);
        break;
    case MibVar::IpSourceFilterAddress:
        for (unsigned i = 0; i < 4; ++i)
            ProfileSection::WriteInt(ResString(92 + i), work.srcIp[i]);
        break;
    case MibVar::IpSourceFilterPort:
        ProfileSection::WriteInt(ResString(91), work.srcPort);
        break;
    default:
        break;
    }
    // The operator's entry reads the controls again and makes the protocol
    // automatic; the protocol just set would be lost, so it is kept as applied.
    if (var != MibVar::IpProtocol)
        dlg.OnKillfocusIpAddress();
    return kMibStatusOk;
}

// The expression is checked here: a refused one never reaches the worker,
// which would show the operator a box for it.
std::uint8_t WindowMib::SetPidExpression(const std::string& text)
{
    const PidExpressionResult parsed = ParsePidExpression(text);
    if (!parsed.accepted || parsed.unexpectedCharacters > 0)
        return kMibBadValue;
    SettingsStore& s = GetSettingsStore();
    s.SetPidFilterString(text);
    ProfileSection::WriteString(ResString(IDS_PID_FILTER_STRING), text);
    dlg.OnRecordOption(s.GetRecordOption());
    CKelvraDlg::SendToWorker(WM_PARSE_PID_FILTER, 0, 0);
    // An empty expression while filtering is on switches filtering off.
    if (text.empty() && s.GetPidFilterActive())
        dlg.OnPidFilterButton();
    return kMibStatusOk;
}

std::uint8_t WindowMib::Set(MibVar var, int index, const MibValue& value)
{
    SettingsStore& s = GetSettingsStore();
    const std::int32_t n = value.number;
    const bool isText = PrivateMibTable()[std::size_t(var)].asnType == SNMP_ASN_OCTETSTRING;
    if (!isText && !MibSetValueAccepted(var, n)) {
        if (var == MibVar::PidFilterActive)
            ProfileSection::WriteInt(ResString(IDS_PID_FILTER_ACTIVE), s.GetPidFilterActive() ? 1 : 0);
        return kMibBadValue;
    }

    // While a recording is requested a remote change obeys the operator's
    // rules: what the window's controls refuse is refused here as well.
    const AppState state = GetKelvraApp().appState.load();
    if (dlg.recordRequested && MibLockedWhileRecording(var))
        return MibSetNamesValueInForce(var, n, Get(var, index).number) ? kMibStatusOk : kMibBadValue;
    if (var == MibVar::FileSizeMb && !FileSizeAccepted(n, state, dlg.maxSizeMbAtStart, dlg.fileSizeMb))
        return kMibBadValue;
    if (var == MibVar::FileDuration &&
        !FileDurationAccepted(static_cast<std::uint32_t>(n), state, dlg.fileStartTime, dlg.clock.NowSeconds()))
        return kMibBadValue;

    switch (var) {
    case MibVar::AdapterIndex:
        if (n > dlg.ComboGetCount(IDC_ADAPTER))
            return kMibBadValue;
        dlg.ComboSetCurSel(IDC_ADAPTER, n - 1);
        return dlg.ChangeAdapter(n - 1) ? kMibStatusOk : kMibGenErr;
    case MibVar::SdiMode:
        // A port without SDI takes any value and changes nothing.
        if (!AdapterManager::GetInstance().PortHasSdi())
            return kMibStatusOk;
        if (n != 0 && n != 1)
            return kMibBadValue;
        dlg.CheckDlgButton(IDC_SDI_CHECK, n);
        dlg.UpdateSdiMode();
        return kMibStatusOk;
    case MibVar::SdiReserved:
    case MibVar::SdiReserved2:
        return s.GetSdiMode() && n > 1 ? kMibBadValue : kMibStatusOk;
    case MibVar::SdiCaptureMethod:
        return n == 0 || n == 1 ? kMibStatusOk : kMibBadValue;
    case MibVar::IpProtocol:
    case MibVar::IpAddress:
    case MibVar::IpPort:
    case MibVar::IpFecMode:
    case MibVar::IpSourceFilterAddress:
    case MibVar::IpSourceFilterPort:
        return SetIp(var, value);
    case MibVar::RecordFile:
        s.SetRecordFile(RecordFileFromText(value.text, s.GetRecordFile()));
        dlg.SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(value.text));
        dlg.ApplyRecordFile();
        return kMibStatusOk;
    case MibVar::RecordMode: {
        const int mode = IDC_MODE_DURATION + n;
        s.SetRecordMode(mode);
        for (int id : {IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL})
            dlg.CheckDlgButton(id, id == mode ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        dlg.OnRecordMode(mode);
        return kMibStatusOk;
    }
    case MibVar::FileDuration:
        dlg.fileDurationSec = static_cast<std::uint32_t>(n);
        dlg.fileDurationEdit->SetSeconds(dlg.fileDurationSec);
        ProfileSection::WriteInt(ResString(54), n);
        dlg.OnRecordMode(s.GetRecordMode());
        return kMibStatusOk;
    case MibVar::FileSizeMb:
        dlg.maxSizeMb = n;
        dlg.SetDlgItemInt(IDC_FILE_SIZE, n);
        ProfileSection::WriteInt(ResString(53), n);
        dlg.OnRecordMode(s.GetRecordMode());
        return kMibStatusOk;
    case MibVar::RecordOption:
        // Other values change no option but are not refused.
        if (n == 0 || n == 1) {
            const int option = IDC_OPTION_SINGLE + n;
            for (int id : {IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE})
                dlg.CheckDlgButton(id, id == option ? ui::BST_CHECKED : ui::BST_UNCHECKED);
            dlg.OnRecordOption(option);
        }
        dlg.OnSelchangeAdapter();
        return kMibStatusOk;
    case MibVar::LoopFile:
        s.SetLoopFile(n != 0);
        dlg.CheckDlgButton(IDC_LOOP_FILE, n != 0 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        dlg.OnRecordMode(s.GetRecordMode());
        ProfileSection::WriteInt(ResString(49), n != 0 ? 1 : 0);
        return kMibStatusOk;
    case MibVar::MaxFiles:
        s.SetMaxFiles(n);
        dlg.SetDlgItemInt(IDC_MAX_FILES, n);
        ProfileSection::WriteInt(ResString(50), n);
        dlg.OnRecordMode(s.GetRecordMode());
        return kMibStatusOk;
    case MibVar::AutoErase:
        if (n == 0) {
            dlg.CheckDlgButton(IDC_ERASE_AFTER, ui::BST_UNCHECKED);
            dlg.CheckDlgButton(IDC_ERASE_MAX_FILES, ui::BST_UNCHECKED);
            dlg.SetDeletionMethod(DELETION_NONE);
        } else if (n == 1) {
            dlg.SetDeletionMethod(DELETION_BY_COUNT);
            dlg.CheckDlgButton(IDC_ERASE_MAX_FILES, ui::BST_CHECKED);
            dlg.OnAutoEraseMaxFiles();
        } else {
            dlg.SetDeletionMethod(DELETION_BY_AGE);
            dlg.CheckDlgButton(IDC_ERASE_AFTER, ui::BST_CHECKED);
            dlg.OnAutoEraseAfter();
        }
        return kMibStatusOk;
    case MibVar::EraseAgeHours:
        s.SetEraseAgeHours(n);
        dlg.SetDlgItemInt(IDC_ERASE_HOURS, n);
        ProfileSection::WriteInt(ResString(47), n);
        dlg.SetDeletionMethod(s.GetDeletionMethod());
        return kMibStatusOk;
    case MibVar::ScheduleEntry: {
        if (value.text.empty()) {
            const bool gone =
                ProfileSection::DeleteScheduleEntry(index) || ProfileSection::ReadScheduleEntry(index).empty();
            UpdateScheduleCounter();
            return gone ? kMibStatusOk : kMibGenErr;
        }
        const std::optional<std::string> stored = ScheduleFromCommaForm(value.text);
        if (!stored)
            return kMibBadValue;
        const bool written = ProfileSection::WriteScheduleEntry(index, *stored);
        UpdateScheduleCounter();
        return written ? kMibStatusOk : kMibGenErr;
    }
    case MibVar::PidFilterActive:
        if ((n != 0) != s.GetPidFilterActive())
            dlg.OnPidFilterButton();
        ProfileSection::WriteInt(ResString(IDS_PID_FILTER_ACTIVE), s.GetPidFilterActive() ? 1 : 0);
        return kMibStatusOk;
    case MibVar::PidFilterPositive:
        s.SetPidFilterPositive(n != 0);
        ProfileSection::WriteInt(ResString(IDS_PID_FILTER_POSITIVE), n);
        return kMibStatusOk;
    case MibVar::PidFilterExpression:
        return SetPidExpression(value.text);
    case MibVar::PidFilterDropNull:
        s.SetPidFilterDropNull(n != 0);
        ProfileSection::WriteInt(ResString(IDS_PID_FILTER_DROP_NULL), n);
        return kMibStatusOk;
    case MibVar::Recording: {
        // A recording on its way goes on as it is (a start would restart
        // its file times).
        if (n == 1 && (state == APP_STARTING || state == APP_RECORDING))
            return kMibStatusOk;
        if (n == 1)
            return dlg.StartRecording() ? kMibStatusOk : kMibGenErr;
        if (n == 0 && state != APP_STOPPING)
            dlg.OnStop();
        return kMibStatusOk;
    }
    case MibVar::ScheduleMode:
        if ((n != 0) != dlg.scheduleMode)
            dlg.OnScheduleButton();
        return kMibStatusOk;
    case MibVar::RemoteControl:
        if ((n != 0) != dlg.remoteControl)
            dlg.OnRemoteControlButton();
        return kMibStatusOk;
    default:
        return kMibBadValue;
    }
}

} // namespace

bool CKelvraDlg::PostToSnmpThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    return CSnmpProcessingThread::GetInstance().PostToThread(id, wParam, lParam);
}

ui::LRESULT CKelvraDlg::OnSnmpRequest(ui::WPARAM wParam, ui::LPARAM)
{
    const auto block = TakePayload<SnmpRecordBlock>(static_cast<std::uint64_t>(wParam));
    if (!block)
        return 0;
    SnmpLinkRecord request;
    std::memcpy(&request, block->data(), sizeof request);
    WindowMib mib(*this);
    const SnmpLinkRecord response = [&] {
        // What a SET stores is on disk, in one write, before it is answered.
        const ProfileBatch batch;
        return AnswerMibRequest(request, mib);
    }();
    // Written from here, so that the agent need not wait for the SNMP
    // thread to pass it on. A SET that switched remote control off has
    // queued the disconnect there: its answer follows that, as it would
    // have to.
    if (remoteControl) {
        CSnmpProcessingThread::GetInstance().AnswerRequest(response);
        return 0;
    }
    auto answer = std::make_unique<SnmpRecordBlock>();
    std::memcpy(answer->data(), &response, sizeof response);
    PostToSnmpThread(WM_SNMP_RESPONSE, ToPayloadWord(answer.release()), 0);
    return 0;
}

void CKelvraDlg::OnRemoteControlButton()
{
    if (remoteControl) {
        remoteControlButton->SetIcon(IDI_SNMP_OFF);
        ShowStatus(ui::LoadString(recordRequested ? IDS_RECORDING : IDS_READY));
        remoteControl = false;
        SetButtonPressed(IDC_REMOTE_CONTROL, false);
        PostToSnmpThread(WM_SNMP_DISCONNECT, 0, 0);
        CLoggingThread::GetInstance().PostToThread(WM_SNMP_DISCONNECT, 0, 0);
    } else {
        remoteControlButton->SetIcon(IDI_SNMP_CONNECTED);
        ShowStatus(ui::LoadString(IDS_REMOTE_CONTROL_SELECTED));
        remoteControl = true;
        SetButtonPressed(IDC_REMOTE_CONTROL, true);
    }
    CLoggingThread::GetInstance().PostToThread(WM_REMOTE_CONTROL_MODE, 0,
                                               NewPayload<std::uint8_t>(remoteControl ? 1 : 0));
    PostToSnmpThread(WM_REMOTE_CONTROL_MODE, 0, NewPayload<std::uint8_t>(remoteControl ? 1 : 0));
    SettingsProfile::SaveRemoteControlStatus(remoteControl);
}

void CKelvraDlg::PostTrapSending()
{
    PostToSnmpThread(WM_TRAP_SENDING, 0, NewPayload<std::uint8_t>(trapSending ? 1 : 0));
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
