// The SNMP link in the window: requests answered from the window's state
// (a SET runs the same operations as the operator's controls), the remote
// control button, and what the window posts to the SNMP processing thread.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "window_logic/SettingsProfile.h"
#include "window_logic/WindowMib.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/ThreadMessages.h"
#include "res/StringIds.h"
#include "snmp_link/SnmpProcessingThread.h"
#include "ui/LoopWatch.h"
#include "ui/StringTable.h"

#include <vorez/VzConstants.h>
#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzResult.h>
#include <vorez/VzTsIpPars.h>

#include <chrono>
#include <cstring>
#include <optional>

// The window's side of its variables: its values and operations as the
// operator's controls hold and run them.
class CKelvraDlg::DlgMibState final : public MibWindowState {
public:
    // Holds only a reference. OnSnmpRequest makes one on its stack for each request, so it does
    // not outlive the window.
    explicit DlgMibState(CKelvraDlg& dlg) : dlg(dlg) {}

    MibWindowValues Values() override;
    SettingsStore& Store() override { return dlg.store; }
    AppState State() override { return dlg.app.appState.load(); }
    MibAdapterIdentity AdapterIdentity() override;
    std::int32_t CheckDiskSpace() override { return dlg.CheckDiskSpace(); }

    bool ChooseAdapter(int index) override
    {
        dlg.ComboSetCurSel(IDC_ADAPTER, index);
        return dlg.ChangeAdapter(index);
    }
    MibPortTraits PortTraits(int index) override
    {
        // An index for which no port is found answers with default traits instead of an error.
        VzHwFuncDesc port{};
        if (!dlg.adapters.GetInputPort(index, port))
            return {};
        return {port.caps.Has(VZ_CAP_SDI), port.caps.Has(VZ_CAP_IP)};
    }
    void ChooseSdiMode(bool on) override
    {
        // The tick comes first and the operation second, the order in which an operator's click
        // brings them.
        dlg.CheckDlgButton(IDC_SDI_CHECK, on ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        dlg.UpdateSdiMode();
    }

    bool StopReception() override { return dlg.adapters.StopReception(false); }
    bool StartReception() override { return dlg.adapters.StartReception(true); }
    bool SetIpParameters(const VzTsIpPars& record) override
    {
        // Both the returned bool and the code must be good. The code starts as VOREZ_OK, so a call
        // that leaves it untouched is judged by the bool alone.
        VzResult code = VOREZ_OK;
        return dlg.adapters.SetIpParameters(record, code) && code == VOREZ_OK;
    }
    void ShowAlarm(const std::string& text) override { dlg.ShowAlarm(QString::fromStdString(text)); }
    // The protocol number is used as the list index as it stands, so the entries of IDC_CHANNEL
    // must keep the order of the MIB's values.
    void ShowIpProtocol(std::int32_t mibProtocol) override { dlg.ComboSetCurSel(IDC_CHANNEL, mibProtocol); }
    // The reference to an array of four makes the compiler reject an address of another length.
    void ShowIpAddress(const std::uint8_t (&a)[4]) override
    {
        dlg.controls.ipAddress->SetAddress(a[0], a[1], a[2], a[3]);
    }
    void ShowIpPort(std::uint16_t port) override { dlg.SetDlgItemText(IDC_FREQUENCY, QString::number(port)); }
    void OnKillfocusIpAddress() override { dlg.OnKillfocusIpAddress(); }

    // The text only fills the field. ApplyRecordFile reads the store, so the caller must have
    // stored the name before, or the old one is applied again.
    void ChooseRecordFile(const std::string& text) override
    {
        dlg.SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(text));
        dlg.ApplyRecordFile();
    }
    // Moves the radio buttons as well, which the plain OnRecordMode below does not do.
    void ChooseRecordMode(int mode) override
    {
        for (int id : {IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL})
            dlg.CheckDlgButton(id, id == mode ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        dlg.OnRecordMode(mode);
    }
    void OnRecordMode(int mode) override { dlg.OnRecordMode(mode); }
    // Takes the value unchecked and writes no profile entry. The caller has to judge it first;
    // Values hands out the file's start and the present time for such a test.
    void SetFileDuration(std::uint32_t seconds) override
    {
        dlg.fileDurationSec = seconds;
        dlg.controls.fileDurationEdit->SetSeconds(seconds);
    }
    // The byte limit does not follow by itself: OnRecordMode has to run afterwards, as it does in
    // OnKillfocusFileSize.
    void SetMaxSizeMb(std::int32_t mb) override
    {
        dlg.maxSizeMb = mb;
        dlg.SetDlgItemInt(IDC_FILE_SIZE, mb);
    }
    void ChooseRecordOption(int option) override
    {
        for (int id : {IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE})
            dlg.CheckDlgButton(id, id == option ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        dlg.OnRecordOption(option);
    }
    void OnRecordOption(int option) override { dlg.OnRecordOption(option); }
    void OnSelchangeAdapter() override { dlg.OnSelchangeAdapter(); }
    void ShowLoopFile(bool on) override { dlg.CheckDlgButton(IDC_LOOP_FILE, on ? ui::BST_CHECKED : ui::BST_UNCHECKED); }
    void ShowMaxFiles(std::int32_t count) override { dlg.SetDlgItemInt(IDC_MAX_FILES, count); }
    void ShowEraseAgeHours(std::int32_t hours) override { dlg.SetDlgItemInt(IDC_ERASE_HOURS, hours); }
    void SetDeletionMethod(int method) override { dlg.SetDeletionMethod(method); }
    void ClearEraseChecks() override
    {
        dlg.CheckDlgButton(IDC_ERASE_AFTER, ui::BST_UNCHECKED);
        dlg.CheckDlgButton(IDC_ERASE_MAX_FILES, ui::BST_UNCHECKED);
    }
    void CheckEraseByCount() override
    {
        // The handler reads the tick, so it must be set first; without it the handler would store
        // DELETION_NONE. While recordRequested is set, the handler takes the tick off again.
        dlg.CheckDlgButton(IDC_ERASE_MAX_FILES, ui::BST_CHECKED);
        dlg.OnAutoEraseMaxFiles();
    }
    void CheckEraseByAge() override
    {
        // Same order as by count. The handler goes on to DELETION_BY_AGE only when the stored
        // option is multiple files.
        dlg.CheckDlgButton(IDC_ERASE_AFTER, ui::BST_CHECKED);
        dlg.OnAutoEraseAfter();
    }

    void ParsePidFilter() override { dlg.SendToWorker(WM_PARSE_PID_FILTER, 0, 0); }
    void OnPidFilterButton() override { dlg.OnPidFilterButton(); }

    // Also true when a recording was already starting or running, so the answer does not prove
    // that a new run began.
    bool StartRecording() override { return dlg.StartRecording(); }
    void OnStop() override { dlg.OnStop(); }
    void OnScheduleButton() override { dlg.OnScheduleButton(); }
    void OnRemoteControlButton() override { dlg.OnRemoteControlButton(); }

private:
    CKelvraDlg& dlg;
};

// A snapshot built anew on each call. It does not follow later changes, so values needed after an
// operation have to be fetched again.
MibWindowValues CKelvraDlg::DlgMibState::Values()
{
    MibWindowValues v;
    for (int i = 0; i < dlg.ComboGetCount(IDC_ADAPTER); ++i)
        v.adapterEntries.push_back(dlg.ComboGetLBText(IDC_ADAPTER, i).toStdString());
    v.selectedAdapter = dlg.ComboGetCurSel(IDC_ADAPTER);
    v.captureChoice = dlg.ComboGetCurSel(IDC_CHANNEL);
    v.sdiChecked = dlg.IsDlgButtonChecked(IDC_SDI_CHECK) != 0;
    v.signalIndicatorSet = dlg.controls.signalLed->GetCheck() != 0;
    v.tsSyncIndicatorSet = dlg.controls.tsSyncLed->GetCheck() != 0;
    v.portHasSdi = dlg.adapters.PortHasSdi();
    const VzHwFuncDesc* port = dlg.adapters.GetSelectedFunction();
    // A null port, with nothing selected, counts as one that takes no IP.
    v.portTakesIp = port != nullptr && port->caps.Has(VZ_CAP_IP);
    v.deviceType = dlg.adapters.GetDeviceType();
    // Needed only for the call and then dropped: the snapshot reports signal and sync from the
    // window's indicators instead.
    bool locked = false;
    dlg.adapters.GetInputStatus(v.inputRate, locked, v.packetSizeCode);
    v.fileDurationSec = dlg.fileDurationSec;
    v.maxSizeMb = dlg.maxSizeMb;
    v.maxSizeMbAtStart = dlg.maxSizeMbAtStart;
    v.fileSizeMb = dlg.fileSizeMb;
    v.usedSpaceMb = dlg.usedSpaceMb;
    v.fileStartTime = dlg.fileStartTime;
    v.now = dlg.RunSeconds(); // the clock of fileStartTime
    v.fileRunTimeText = dlg.fileRunTimeText.toStdString();
    v.taskRunTimeText = dlg.taskRunTimeText.toStdString();
    v.recordRequested = dlg.recordRequested;
    v.scheduleMode = dlg.scheduleMode;
    v.remoteControl = dlg.remoteControl;
    return v;
}

// Each item is read on its own and stays empty when its read fails, so one unreadable item does
// not cost the others.
MibAdapterIdentity CKelvraDlg::DlgMibState::AdapterIdentity()
{
    MibAdapterIdentity identity;
    identity.hasInputPort = dlg.adapters.GetInputPortCount() >= 1;
    // Without an input port the adapter is asked nothing more.
    if (!identity.hasInputPort)
        return identity;
    auto vpd = [&](const char* keyword) -> std::optional<std::string> {
        std::string item;
        if (dlg.adapters.ReadVpd(keyword, item) != VOREZ_OK)
            return std::nullopt;
        return item;
    };
    identity.partNumber = vpd("PN");
    identity.changeLevel = vpd("EC");
    if (const VzHwFuncDesc* f = dlg.adapters.GetSelectedFunction())
        identity.location = VzDescString(*f, VZ_DESC_TYPE_LOCATION);
    // Copied into the identity only after a good read, so that this starting 0 cannot pass for a
    // version.
    int firmware = 0;
    if (dlg.adapters.GetFirmwareVersion(firmware) == VOREZ_OK)
        identity.firmware = firmware;
    identity.serialNumber = vpd("SN");
    identity.crystal = vpd("XT");
    return identity;
}

bool CKelvraDlg::PostToSnmpThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    return snmpThread.PostToThread(id, wParam, lParam);
}

ui::LRESULT CKelvraDlg::OnSnmpRequest(ui::WPARAM wParam, ui::LPARAM)
{
    // The block behind wParam is taken over here, so a message can be handled only once. An empty
    // one is dropped without an answer.
    const auto block = TakePayload<SnmpRecordBlock>(static_cast<std::uint64_t>(wParam));
    if (!block)
        return 0;
    SnmpLinkRecord request;
    // Copied out of the raw bytes instead of cast, so the record is a proper object; the block
    // must be at least as large as the record.
    std::memcpy(&request, block->data(), sizeof request);
    DlgMibState window(*this);
    WindowMib mib(window);
    // The lambda is there for the scope of the batch, which ends as the lambda returns and so
    // before the response is sent below.
    const SnmpLinkRecord response = [&] {
        // What a SET stores is on disk, in one write, before it is answered.
        const ProfileBatch batch;
        return AnswerMibRequest(request, mib, setChecks);
    }();
    // A manager's next request follows within a round trip: the loop stays
    // awake for it.
    if (!nextRequestWatch)
        nextRequestWatch = new ui::LoopWatch(std::chrono::microseconds(500), this);
    // The watch is made once, at the first request, and only extended after that.
    nextRequestWatch->Extend();
    // Written from here, so that the agent need not wait for the SNMP
    // thread to pass it on. A SET that switched remote control off has
    // queued the disconnect there: its answer follows that, as it would
    // have to.
    if (remoteControl) {
        // remoteControl is tested after the request has run, because a SET may have switched it
        // through OnRemoteControlButton.
        snmpThread.AnswerRequest(response);
        return 0;
    }
    auto answer = std::make_unique<SnmpRecordBlock>();
    std::memcpy(answer->data(), &response, sizeof response);
    // release gives the block up to the posted word; from there on it belongs to the receiver and
    // must not be touched here.
    PostToSnmpThread(WM_SNMP_RESPONSE, ToPayloadWord(answer.release()), 0);
    return 0;
}

// Flips remoteControl itself, so a click and a SET take the same path. Switching off posts the
// disconnect before the mode to both threads; switching on posts the mode alone.
void CKelvraDlg::OnRemoteControlButton()
{
    if (remoteControl) {
        controls.remoteControlButton->SetIcon(IDI_SNMP_OFF);
        // The text goes by recordRequested, not by the state, so it already reads as recording
        // while a start is still under way.
        ShowStatus(ui::LoadString(recordRequested ? IDS_RECORDING : IDS_READY));
        remoteControl = false;
        SetButtonPressed(IDC_REMOTE_CONTROL, false);
        PostToSnmpThread(WM_SNMP_DISCONNECT, 0, 0);
        logger.PostToThread(WM_SNMP_DISCONNECT, 0, 0);
    } else {
        controls.remoteControlButton->SetIcon(IDI_SNMP_CONNECTED);
        ShowStatus(ui::LoadString(IDS_REMOTE_CONTROL_SELECTED));
        remoteControl = true;
        SetButtonPressed(IDC_REMOTE_CONTROL, true);
    }
    // Each thread gets a payload of its own, since the receiver takes it over and one block could
    // not serve both.
    logger.PostToThread(WM_REMOTE_CONTROL_MODE, 0, NewPayload<std::uint8_t>(remoteControl ? 1 : 0));
    PostToSnmpThread(WM_REMOTE_CONTROL_MODE, 0, NewPayload<std::uint8_t>(remoteControl ? 1 : 0));
    SettingsProfile::SaveRemoteControlStatus(remoteControl);
}

// Sends the value held now, so trapSending has to be changed before the call.
void CKelvraDlg::PostTrapSending()
{
    PostToSnmpThread(WM_TRAP_SENDING, 0, NewPayload<std::uint8_t>(trapSending ? 1 : 0));
}

ui::LRESULT CKelvraDlg::OnSnmpForwardOn(ui::WPARAM, ui::LPARAM)
{
    logger.PostToThread(WM_SNMP_FORWARD_ON, 0, 0);
    return 0;
}

ui::LRESULT CKelvraDlg::OnSnmpInstanceTitle(ui::WPARAM wParam, ui::LPARAM lParam)
{
    // Both payloads are taken before either is tested, so neither is left behind when the other is
    // missing.
    auto flag = TakePayload<std::uint8_t>(wParam);
    auto instance = TakePayload<std::int32_t>(static_cast<std::uint64_t>(lParam));
    // A missing flag counts as 0 and shows the waiting icon; a missing instance likewise puts 0
    // into the title.
    controls.remoteControlButton->SetIcon(flag && *flag ? IDI_SNMP_CONNECTED : IDI_SNMP_WAITING);
    SetWindowText(QString::asprintf(ui::LoadString(27).toUtf8().constData(), instance ? *instance : 0,
                                    RecordFileName().toUtf8().constData()));
    return 0;
}
