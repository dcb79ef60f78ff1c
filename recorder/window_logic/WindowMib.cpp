/*
 * Answers SNMP reads and writes of the recorder's variables from the window, its settings store
 * and the profile. A write first builds a scene of the present state and replays the earlier
 * bindings of the same SET on it, without changing the window. The rules then judge the new value
 * against that scene, and a value that passes is carried out through the window's own handlers
 * unless a check was asked for. The IP variables go through a working record that has to be loaded
 * from the store first; a change is offered to the receiver before it is stored.
 */
#include "window_logic/WindowMib.h"

#include "core/DeviceTypes.h"

#include "window_logic/MibRecordingRules.h"
#include "window_logic/MibValues.h"
#include "window_logic/RecordFilePath.h"
#include "window_logic/RecordOptions.h"
#include "window_logic/ScheduleEntry.h"
#include "window_logic/ScheduleStore.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/PidExpression.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::uint8_t kMibStatusOk = SNMP_ST_OK;
// The answer when access, the rules or the receiver refuse a value. kMibGenErr is for a value the
// rules accepted but the window or the profile failed to carry out.
constexpr std::uint8_t kMibBadValue = SNMP_ST_BADVALUE;
constexpr std::uint8_t kMibGenErr = SNMP_ST_GENERR;

// A MibValue has a number and a text; these two helpers fill one and leave the other 0 or empty.
MibValue Number(std::int32_t n) { return MibValue{n, {}}; }
MibValue Text(std::string text) { return MibValue{0, std::move(text)}; }

// mibSdiCaptureMethod reads 1 for the capture methods 0 and 2.
MibValue CaptureMethodAnswer(std::int32_t method) { return Number(method == 0 || method == 2 ? 1 : 0); }

// What the window's state layout depends on, as the store and the window hold it.
StateWindowSettings StateSettings(const SettingsStore& s, const MibWindowValues& v)
{
    StateWindowSettings in;
    in.recordMode = s.GetRecordMode();
    in.recordOption = s.GetRecordOption();
    in.deletionMethod = s.GetDeletionMethod();
    in.pidFilterActive = s.GetPidFilterActive();
    in.scheduleMode = v.scheduleMode;
    in.remoteControl = v.remoteControl;
    in.sdiChecked = v.sdiChecked;
    return in;
}

} // namespace

// Parts the identity lacks are left out together with their label, except the type, which has a
// fallback. An adapter with an input port that knows nothing but firmware 3 gives "Adapter Info:
// Type: PN resource not found . Firmware: V3. ".
std::string MibAdapterInfoText(const MibAdapterIdentity& identity)
{
    std::string text = "Adapter Info: ";
    if (!identity.hasInputPort)
        return text + "No input adapter available";
    text += TempString("Type: %s %s. ", identity.partNumber.value_or("PN resource not found").c_str(),
                       identity.changeLevel.value_or("").c_str())
                .str();
    if (identity.location)
        text += TempString("Location: %s. ", identity.location->c_str()).str();
    if (identity.firmware)
        text += TempString("Firmware: V%d. ", *identity.firmware).str();
    if (identity.serialNumber)
        text += TempString("Serial#: %s. ", identity.serialNumber->c_str()).str();
    if (identity.crystal)
        text += TempString("Crystal: %s. ", identity.crystal->c_str()).str();
    return text;
}

// Get answers the IP variables from this copy and SetIp edits it, so it must be taken before
// either deals with them. Calling it again discards whatever in the copy has not reached the
// store. The store's pointer is dereferenced unchecked and must not be null.
void WindowMib::EnterIpGroup() { work = *window.Store().GetIpParameters(); }

// The capture combo box's choice in SDI mode, where the combo box holds
// the capture methods (otherwise it holds channels or protocols); else the
// stored capture method.
std::int32_t WindowMib::CaptureMethodInForce()
{
    const SettingsStore& s = window.Store();
    const int choice = window.Values().captureChoice;
    // A negative choice means that nothing is selected, and the stored method stands in for it.
    return s.GetSdiMode() && choice >= 0 ? choice : s.GetSdiCaptureMethod();
}

// The capture method in force becomes the stored one.
std::int32_t WindowMib::StoreCaptureMethod()
{
    const std::int32_t method = CaptureMethodInForce();
    window.Store().SetSdiCaptureMethod(method);
    return method;
}

// Not a pure read: the two capture variables store the choice of the combo box, and the free disk
// space makes the window run its check. The index matters to ScheduleEntry alone; the other
// variables ignore it.
MibValue WindowMib::Get(MibVar var, int index)
{
    SettingsStore& s = window.Store();
    // Read only by the variables that show them: the snapshot copies the
    // adapter list and asks the adapter for its status.
    std::optional<MibWindowValues> snapshot;
    // The first call takes the snapshot and later calls reuse it, so an answer that looks at
    // several fields, or at one field twice, sees them as of one moment.
    auto values = [&]() -> const MibWindowValues& {
        if (!snapshot)
            snapshot = window.Values();
        return *snapshot;
    };

    switch (var) {
    case MibVar::AdapterList: {
        std::string list;
        for (const std::string& entry : values().adapterEntries)
            list += entry + " ";
        return Text(list);
    }
    case MibVar::AdapterIndex:
        // The window counts adapters from 0 with negative for none, the MIB from 1 with 0 for
        // none: -1 is answered as 0, and 2 as 3.
        return Number(std::max(values().selectedAdapter, -1) + 1);
    case MibVar::AdapterInfo:
        return Text(MibAdapterInfoText(window.AdapterIdentity()));
    case MibVar::TsSignal:
        // The indicator works the other way round from the answer: 1 is given while it is not set.
        return Number(s.IsTsMode() && !values().signalIndicatorSet ? 1 : 0);
    case MibVar::TsSync:
        // Sync is derived from the packet size: codes 2 and 3, which TsPacketSize answers as 188
        // and 204, count as synchronised, and any other code gives 0 for both variables.
        return Number(values().packetSizeCode == 2 || values().packetSizeCode == 3 ? 1 : 0);
    case MibVar::TsPacketSize:
        return Number(values().packetSizeCode == 2 ? 188 : values().packetSizeCode == 3 ? 204 : 0);
    case MibVar::TsRate:
    case MibVar::SdiRate:
        // Sent as text because a rate above 2147483647 would not fit the 32-bit number of a
        // MibValue.
        return Text(std::to_string(static_cast<long long>(values().inputRate)));
    case MibVar::SdiMode:
        return Number(values().sdiChecked ? 1 : 0);
    case MibVar::SdiReserved:
        return Number(s.GetSdiCompression() ? 1 : 0);
    case MibVar::SdiCaptureMethod:
        return CaptureMethodAnswer(StoreCaptureMethod());
    case MibVar::SdiReserved2:
        // The answer is fixed, but reading it still stores the capture method in force, as reading
        // SdiCaptureMethod does.
        StoreCaptureMethod();
        return Number(1);
    case MibVar::SdiSignal:
        return Number(s.GetSdiMode() && !values().signalIndicatorSet ? 1 : 0);
    case MibVar::SdiLock:
        return Number(s.GetSdiMode() && !values().tsSyncIndicatorSet ? 1 : 0);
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
        // The MIB counts the modes from 0, so the first mode's constant is taken off here and
        // added back in Foresee and Apply. RecordOption is shifted in the same way.
        return Number(s.GetRecordMode() - RECORD_MODE_FILE_DURATION);
    case MibVar::FileDuration:
        return Number(static_cast<std::int32_t>(values().fileDurationSec));
    case MibVar::FileSizeMb:
        return Number(values().maxSizeMb);
    case MibVar::RecordOption:
        return Number(s.GetRecordOption() - RECORD_OPTION_SINGLE_FILE);
    case MibVar::LoopFile:
        return Number(s.GetLoopFile() ? 1 : 0);
    case MibVar::MaxFiles:
        return Number(s.GetMaxFiles());
    case MibVar::AutoErase: {
        const std::int32_t method = s.GetDeletionMethod();
        // The numbers match those a SET takes: 1 by count, 2 by age, and 0 when neither is in
        // force.
        return Number(method == DELETION_BY_COUNT ? 1 : method == DELETION_BY_AGE ? 2 : 0);
    }
    case MibVar::EraseAgeHours:
        return Number(s.GetEraseAgeHours());
    case MibVar::DiskFreeMb:
        return Number(window.CheckDiskSpace());
    case MibVar::DiskUsedMb:
        return Number(values().usedSpaceMb);
    case MibVar::FileSizeNowMb:
        return Number(values().fileSizeMb);
    case MibVar::FileRecordedTime:
        return Text(values().fileRunTimeText);
    case MibVar::ScheduleEntry:
        return Text(ScheduleCommaForm(ProfileSection::ReadScheduleEntry(index)));
    case MibVar::ScheduleList: {
        std::array<std::string, kMibScheduleEntries> stored;
        // Entries are numbered from 1 in the profile but from 0 in the array.
        for (int n = 1; n <= kMibScheduleEntries; ++n)
            stored[std::size_t(n - 1)] = ProfileSection::ReadScheduleEntry(n);
        return Text(ScheduleListText(stored));
    }
    case MibVar::ScheduleFreeIndex: {
        int n = 1;
        // Stops at the first empty entry, so gaps are found before the end: with 1 and 3 in use
        // the answer is 2. When every entry is in use the answer is kMibScheduleEntries + 1, which
        // names no entry.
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
        const AppState state = window.State();
        // A recording that is still starting counts as running, while one that is stopping is
        // already answered as 0.
        return Number(state == APP_STARTING || state == APP_RECORDING ? 1 : 0);
    }
    case MibVar::ScheduleMode:
        return Number(values().scheduleMode ? 1 : 0);
    case MibVar::RemoteControl:
        return Number(values().remoteControl ? 1 : 0);
    case MibVar::TotalRunTime:
        return Text(values().taskRunTimeText);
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
    // Read once before the change, so the halt and the restart are decided by the same device type
    // and stay a pair.
    const bool network = window.Values().deviceType == DEVICE_TYPE_NETWORK;
    // A failed halt raises the alarm but does not end the attempt; the receiver's answer to the
    // record alone decides the result.
    if (network && !window.StopReception())
        window.ShowAlarm("Error: failed to halt Ethernet port reception");
    const bool applied = window.SetIpParameters(work);
    // Runs even when the record was refused, since otherwise a refused SET would leave the port
    // halted.
    if (network && !window.StartReception())
        window.ShowAlarm("Error: failed to start Ethernet port reception");
    return applied;
}

// Expects a value that Set has already checked, because the conversions below are used without a
// test. The order is to edit the working record, offer it to the receiver, then store it, and last
// to bring controls or profile into line.
std::uint8_t WindowMib::SetIp(MibVar var, const MibValue& value)
{
    const std::int32_t n = value.number;
    switch (var) {
    case MibVar::IpProtocol:
        // The optional is dereferenced directly, so n must be a number RecordIpProtocol knows by
        // the time it gets here.
        work.protocol = *RecordIpProtocol(n);
        break;
    case MibVar::IpAddress:
    case MibVar::IpSourceFilterAddress: {
        // RuleAnswer has parsed the same text successfully, which is what allows the dereference.
        const auto address = *ParseMibIpText(value.text);
        std::copy(address.begin(), address.end(), var == MibVar::IpAddress ? work.ip : work.srcIp);
        break;
    }
    case MibVar::IpPort:
        // The cast keeps the low 16 bits, so the range must be settled beforehand: 65536 would
        // become port 0.
        work.port = static_cast<std::uint16_t>(n);
        break;
    case MibVar::IpFecMode:
        work.fecMode = n;
        break;
    case MibVar::IpSourceFilterPort:
        work.srcPort = static_cast<std::uint16_t>(n);
        break;
    default:
        break;
    }
    // A refusal returns before the store, the controls and the profile are touched.
    if (!ApplyIp())
        return kMibBadValue;

    const bool ipDevice = IsSnmpIpDeviceType(window.Values().deviceType);
    // On a device that is not an IP device these three end here, handed to the receiver but
    // neither stored nor shown. The FEC mode and the source filter have no control to fill, so
    // they are stored and written to the profile for any device. Foresee follows the same split.
    const bool showsInControls = var == MibVar::IpProtocol || var == MibVar::IpAddress || var == MibVar::IpPort;
    if (showsInControls && !ipDevice)
        return kMibStatusOk;
    *window.Store().GetIpParameters() = work;
    switch (var) {
    case MibVar::IpProtocol:
        // Takes the MIB's number as it was sent, while the address and the port are shown from the
        // working record.
        window.ShowIpProtocol(n);
        break;
    case MibVar::IpAddress:
        window.ShowIpAddress(work.ip);
        break;
    case MibVar::IpPort:
        window.ShowIpPort(work.port);
        break;
    case MibVar::IpFecMode:
        ProfileSection::WriteInt(ResString(IDS_IP_FEC_MODE), work.fecMode);
        break;
    case MibVar::IpSourceFilterAddress:
        // The address is kept as four separate numbers, one octet under each of the resource
        // strings 92 to 95.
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
        window.OnKillfocusIpAddress();
    return kMibStatusOk;
}

// The new text is stored and written to the profile before the window's handlers run, since
// neither of them is handed the text. The present record option is passed on unchanged, just to
// run its handler again.
void WindowMib::SetPidExpression(const std::string& text)
{
    SettingsStore& s = window.Store();
    s.SetPidFilterString(text);
    ProfileSection::WriteString(ResString(IDS_PID_FILTER_STRING), text);
    window.OnRecordOption(s.GetRecordOption());
    window.ParsePidFilter();
    // An empty expression while filtering is on switches filtering off.
    if (text.empty() && s.GetPidFilterActive())
        window.OnPidFilterButton();
}

// What the rules of a SET read: the window as it stands, or as the earlier
// bindings of the same SET would leave it.
struct WindowMib::Scene {
    // A copy, which Foresee edits freely without the window noticing.
    MibWindowValues values;
    AppState state = APP_READY;
    StateWindowSettings layout;
    // The mode as the store has it; layout.sdiChecked is the window's own check mark. Foresee
    // moves both together.
    bool sdiMode = false;
    // Needed because a new file name is worked out from the text sent and the name before it.
    std::string recordFile;
    // Another port brings its own settings, which no check foresees.
    bool settingsKnown = true;
    // In the order they were foreseen, so the newest entry for a variable is the last one.
    std::vector<MibBinding> inForce; // what the earlier bindings put in force
};

WindowMib::Scene WindowMib::SceneNow()
{
    const SettingsStore& s = window.Store();
    Scene scene;
    scene.values = window.Values();
    scene.state = window.State();
    scene.layout = StateSettings(s, scene.values);
    scene.sdiMode = s.GetSdiMode();
    scene.recordFile = s.GetRecordFile();
    return scene;
}

// While a recording is requested a remote change obeys the operator's
// rules: what the window keeps for the recording is kept here as well.
bool WindowMib::Kept(MibVar var, const Scene& scene)
{
    // Depends on the request and not on the state, so the protection begins before the recording
    // runs and ends as soon as a stop is asked for.
    return scene.values.recordRequested &&
           MibKeptWhileRecording(var, ControlsWhileRecording(scene.layout, {scene.values.portHasSdi, false}));
}

// What the binding changes of what the rules of later bindings read.
void WindowMib::Foresee(const MibBinding& binding, Scene& scene)
{
    if (Kept(binding.var, scene))
        return; // it named the value in force
    const std::int32_t n = binding.value.number;
    MibWindowValues& v = scene.values;
    StateWindowSettings& layout = scene.layout;
    // The variable is a parameter because one binding can change another variable as well, as an
    // empty filter expression does.
    auto put = [&](MibVar var, MibValue value) { scene.inForce.push_back({var, binding.index, std::move(value)}); };
    switch (binding.var) {
    case MibVar::AdapterIndex:
        // Naming the adapter already selected changes nothing. For another one the noted values
        // are dropped with the old port: with adapter 0 selected, n = 2 moves the scene to adapter
        // 1, and InForce knows no value until a later binding puts one.
        if (n - 1 != v.selectedAdapter) {
            const MibPortTraits port = window.PortTraits(n - 1);
            v.selectedAdapter = n - 1;
            v.portHasSdi = port.hasSdi;
            v.portTakesIp = port.takesIp;
            scene.settingsKnown = false;
            scene.inForce.clear();
        }
        break;
    case MibVar::SdiMode:
        if (v.portHasSdi) {
            layout.sdiChecked = scene.sdiMode = n == 1;
            put(binding.var, Number(n));
        }
        break;
    case MibVar::IpProtocol:
    case MibVar::IpAddress:
    case MibVar::IpPort:
        // Stored on IP devices only.
        if (IsSnmpIpDeviceType(v.deviceType))
            put(binding.var, binding.value);
        break;
    case MibVar::RecordFile:
        // The finished name is noted and not the text sent, because a GET would answer the stored
        // name and a second RecordFile binding builds on it.
        scene.recordFile = RecordFileFromText(binding.value.text, scene.recordFile);
        put(binding.var, Text(scene.recordFile));
        break;
    case MibVar::RecordMode:
        layout.recordMode = RECORD_MODE_FILE_DURATION + n;
        put(binding.var, binding.value);
        break;
    case MibVar::FileDuration:
        v.fileDurationSec = static_cast<std::uint32_t>(n);
        put(binding.var, binding.value);
        break;
    case MibVar::FileSizeMb:
        v.maxSizeMb = n;
        put(binding.var, binding.value);
        break;
    case MibVar::RecordOption:
        // Other values are accepted by Apply without changing the option, so nothing is noted for
        // them.
        if (n == 0 || n == 1) {
            layout.recordOption = RECORD_OPTION_SINGLE_FILE + n;
            put(binding.var, binding.value);
        }
        break;
    case MibVar::LoopFile:
        // Reduced to 0 or 1, the form in which Get answers it.
        put(binding.var, Number(n != 0 ? 1 : 0));
        break;
    case MibVar::AutoErase:
        layout.deletionMethod = n == 1 ? DELETION_BY_COUNT : n == 2 ? DELETION_BY_AGE : DELETION_NONE;
        put(binding.var, binding.value);
        break;
    case MibVar::PidFilterActive:
        layout.pidFilterActive = n != 0;
        put(binding.var, binding.value);
        break;
    case MibVar::PidFilterExpression:
        // Follows SetPidExpression, where clearing the expression also switches an active filter
        // off.
        if (binding.value.text.empty() && layout.pidFilterActive) {
            layout.pidFilterActive = false;
            put(MibVar::PidFilterActive, Number(0));
        }
        put(binding.var, binding.value);
        break;
    case MibVar::Recording:
        // A start that is refused only shows when it is made.
        if (n == 1 && scene.state != APP_STARTING && scene.state != APP_RECORDING) {
            // From here on Kept applies to the bindings that follow, just as if the recording had
            // been requested before the SET.
            scene.state = APP_STARTING;
            v.recordRequested = true;
        } else if (n == 0) {
            // Dropping the request lifts the protection, so one SET can stop a recording and then
            // change settings that were kept for it.
            v.recordRequested = false;
            if (scene.state == APP_RECORDING)
                scene.state = APP_STOPPING;
        }
        break;
    case MibVar::ScheduleMode:
        layout.scheduleMode = n != 0;
        break;
    case MibVar::RemoteControl:
        layout.remoteControl = n != 0;
        break;
    case MibVar::IpFecMode:
    case MibVar::IpSourceFilterAddress:
    case MibVar::IpSourceFilterPort:
    case MibVar::MaxFiles:
    case MibVar::EraseAgeHours:
    case MibVar::PidFilterPositive:
    case MibVar::PidFilterDropNull:
        // No rule looks at these values; they are noted just so that InForce can answer them.
        put(binding.var, binding.value);
        break;
    default:
        break;
    }
}

// Decides in a fixed order: access, number range, the protection of a running recording, then the
// rules for the variable. With checkOnly nothing is changed, and the answer is the one these steps
// give.
std::uint8_t WindowMib::Set(MibVar var, int index, const MibValue& value, bool checkOnly,
                            std::span<const MibBinding> earlier)
{
    // Indexed by the enum value, so the table must list its variables in the order of MibVar.
    const MibVariable& variable = PrivateMibTable()[std::size_t(var)];
    if (variable.access != SNMP_ACCESS_READWRITE)
        return kMibBadValue;
    const bool isText = variable.asnType == SNMP_ASN_OCTETSTRING;
    // Numbers are tested here for every variable; texts have no such general test and are left to
    // RuleAnswer.
    if (!isText && !MibSetValueAccepted(var, value.number)) {
        // The flag in force is written all the same.
        if (var == MibVar::PidFilterActive && !checkOnly)
            ProfileSection::WriteInt(ResString(IDS_PID_FILTER_ACTIVE), window.Store().GetPidFilterActive() ? 1 : 0);
        return kMibBadValue;
    }
    Scene scene = SceneNow();
    // Replayed in order, because each binding can change the rules for the next one: a change of
    // port, for example, decides whether the IP variables after it are accepted.
    for (const MibBinding& binding : earlier)
        Foresee(binding, scene);
    // What the window keeps for the recording takes only the value in
    // force, which changes nothing.
    if (Kept(var, scene)) {
        const std::optional<MibValue> inForce = InForce(var, index, scene);
        // A value that cannot be known, as after a change of port in the same SET, is refused.
        return inForce && MibSetNamesValueInForce(var, value, *inForce) ? kMibStatusOk : kMibBadValue;
    }
    const std::uint8_t ruled = RuleAnswer(var, index, value, scene);
    // A check ends here, so failures that show up only in Apply, such as a receiver refusing an IP
    // record, are not part of its answer.
    if (ruled != kMibStatusOk || checkOnly)
        return ruled;
    return Apply(var, index, value, scene.values);
}

// Empty where the SET's change of port makes it unknown.
std::optional<MibValue> WindowMib::InForce(MibVar var, int index, const Scene& scene)
{
    // Searched from the newest entry, so the last binding wins: after file sizes of 100 and then
    // 200 the answer is 200. This comes before the test for unknown settings, so a value put after
    // a change of port is still found.
    for (auto it = scene.inForce.rbegin(); it != scene.inForce.rend(); ++it)
        if (it->var == var && it->index == index)
            return it->value;
    if (!scene.settingsKnown)
        return std::nullopt;
    // As a GET reads it, without storing the capture choice as a GET does.
    if (var == MibVar::SdiCaptureMethod)
        return CaptureMethodAnswer(CaptureMethodInForce());
    return Get(var, index);
}

// What a SET is answered before anything is changed; a check of it is
// answered the same.
std::uint8_t WindowMib::RuleAnswer(MibVar var, int index, const MibValue& value, const Scene& scene)
{
    const MibWindowValues& v = scene.values;
    const std::int32_t n = value.number;
    auto answer = [](bool accepted) { return accepted ? kMibStatusOk : kMibBadValue; };
    switch (var) {
    case MibVar::AdapterIndex:
        // The MIB counts from 1, so the number of adapters is itself a valid choice: with three
        // adapters, 3 is accepted and 4 is not.
        return answer(n <= static_cast<std::int32_t>(v.adapterEntries.size()));
    case MibVar::SdiMode:
        // A port without SDI takes any value and changes nothing.
        return answer(!v.portHasSdi || n == 0 || n == 1);
    case MibVar::SdiReserved:
    case MibVar::SdiReserved2:
        // Outside SDI mode any number passes. After a change of port in the same SET the mode
        // counts as unknown, and the stricter limit applies.
        return answer((scene.settingsKnown && !scene.sdiMode) || n <= 1);
    case MibVar::SdiCaptureMethod:
        return answer(n == 0 || n == 1);
    // The receiver of any other port refuses the record.
    case MibVar::IpAddress:
    case MibVar::IpSourceFilterAddress:
        return answer(v.portTakesIp && ParseMibIpText(value.text).has_value());
    case MibVar::IpProtocol:
    case MibVar::IpPort:
    case MibVar::IpFecMode:
    case MibVar::IpSourceFilterPort:
        return answer(v.portTakesIp);
    case MibVar::RecordFile:
        // The name would end at a 0 byte.
        return answer(MibTextAnsweredWhole(RecordFileFromText(value.text, scene.recordFile)) &&
                      value.text.find('\0') == std::string::npos);
    case MibVar::FileDuration:
        // The cast reads the same 32 bits as unsigned, as Foresee and Apply do.
        return answer(FileDurationAccepted(static_cast<std::uint32_t>(n), scene.state, v.fileStartTime, v.now));
    case MibVar::FileSizeMb:
        return answer(FileSizeAccepted(n, scene.state, v.maxSizeMbAtStart, v.fileSizeMb));
    case MibVar::ScheduleEntry: {
        // An empty text removes the entry.
        if (value.text.empty())
            return kMibStatusOk;
        // An entry is stored under its own number.
        const std::optional<std::string> stored = ScheduleFromCommaForm(value.text);
        // The first field of the entry is its number, so a SET at index 3 takes only a text that
        // starts with entry number 3. The test of stored comes first and guards both dereferences.
        return answer(stored && SplitScheduleText(*stored).front() == std::to_string(index) &&
                      MibTextAnsweredWhole(ScheduleCommaForm(*stored)));
    }
    case MibVar::PidFilterExpression: {
        // Checked here: a refused expression never reaches the worker,
        // which would show the operator a box for it.
        const PidExpressionResult parsed = ParsePidExpression(value.text);
        // An expression with unexpected characters is refused even when the parser accepts the
        // rest of it.
        return answer(parsed.accepted && parsed.unexpectedCharacters == 0 && MibTextAnsweredWhole(value.text));
    }
    default:
        // For the remaining variables the range test in Set is the whole check.
        return kMibStatusOk;
    }
}

// A SET the rules accepted, carried out as the operator's controls do;
// answers what carrying it out gave.
std::uint8_t WindowMib::Apply(MibVar var, int index, const MibValue& value, const MibWindowValues& v)
{
    SettingsStore& s = window.Store();
    const std::int32_t n = value.number;
    const AppState state = window.State();
    switch (var) {
    case MibVar::AdapterIndex:
        return window.ChooseAdapter(n - 1) ? kMibStatusOk : kMibGenErr;
    case MibVar::SdiMode:
        if (v.portHasSdi)
            window.ChooseSdiMode(n == 1);
        return kMibStatusOk;
    case MibVar::IpProtocol:
    case MibVar::IpAddress:
    case MibVar::IpPort:
    case MibVar::IpFecMode:
    case MibVar::IpSourceFilterAddress:
    case MibVar::IpSourceFilterPort:
        return SetIp(var, value);
    case MibVar::RecordFile:
        // The stored name is worked out from the old one, while the window is given the text as it
        // was sent.
        s.SetRecordFile(RecordFileFromText(value.text, s.GetRecordFile()));
        window.ChooseRecordFile(value.text);
        return kMibStatusOk;
    case MibVar::RecordMode: {
        const int mode = RECORD_MODE_FILE_DURATION + n;
        s.SetRecordMode(mode);
        window.ChooseRecordMode(mode);
        return kMibStatusOk;
    }
    case MibVar::FileDuration:
        window.SetFileDuration(static_cast<std::uint32_t>(n));
        ProfileSection::WriteInt(ResString(54), n);
        // The mode stays the same; its handler is run again once the new limit is in place. The
        // file size, loop and file count cases do likewise.
        window.OnRecordMode(s.GetRecordMode());
        return kMibStatusOk;
    case MibVar::FileSizeMb:
        window.SetMaxSizeMb(n);
        ProfileSection::WriteInt(ResString(53), n);
        window.OnRecordMode(s.GetRecordMode());
        return kMibStatusOk;
    case MibVar::RecordOption:
        // Other values change no option but are not refused.
        if (n == 0 || n == 1)
            window.ChooseRecordOption(RECORD_OPTION_SINGLE_FILE + n);
        // Also runs for the values that leave the option alone.
        window.OnSelchangeAdapter();
        return kMibStatusOk;
    case MibVar::LoopFile:
        s.SetLoopFile(n != 0);
        window.ShowLoopFile(n != 0);
        window.OnRecordMode(s.GetRecordMode());
        ProfileSection::WriteInt(ResString(49), n != 0 ? 1 : 0);
        return kMibStatusOk;
    case MibVar::MaxFiles:
        s.SetMaxFiles(n);
        window.ShowMaxFiles(n);
        ProfileSection::WriteInt(ResString(50), n);
        window.OnRecordMode(s.GetRecordMode());
        return kMibStatusOk;
    case MibVar::AutoErase:
        if (n == 0) {
            window.ClearEraseChecks();
            window.SetDeletionMethod(DELETION_NONE);
        } else if (n == 1) {
            window.SetDeletionMethod(DELETION_BY_COUNT);
            window.CheckEraseByCount();
        } else {
            window.SetDeletionMethod(DELETION_BY_AGE);
            window.CheckEraseByAge();
        }
        return kMibStatusOk;
    case MibVar::EraseAgeHours:
        s.SetEraseAgeHours(n);
        window.ShowEraseAgeHours(n);
        ProfileSection::WriteInt(ResString(47), n);
        // Sets the method to what it already is, so that SetDeletionMethod runs with the new age
        // stored.
        window.SetDeletionMethod(s.GetDeletionMethod());
        return kMibStatusOk;
    case MibVar::ScheduleEntry: {
        if (value.text.empty()) {
            // Removing an entry that does not exist is a success: the deletion may fail, but the
            // entry then reads as empty. Only an entry that is still there gives an error.
            const bool gone =
                ProfileSection::DeleteScheduleEntry(index) || ProfileSection::ReadScheduleEntry(index).empty();
            UpdateScheduleCounter();
            return gone ? kMibStatusOk : kMibGenErr;
        }
        // RuleAnswer has converted the same text successfully, so the result can be dereferenced.
        // The counter is updated after a failed write as well.
        const bool written = ProfileSection::WriteScheduleEntry(index, *ScheduleFromCommaForm(value.text));
        UpdateScheduleCounter();
        return written ? kMibStatusOk : kMibGenErr;
    }
    case MibVar::PidFilterActive:
        if ((n != 0) != s.GetPidFilterActive())
            window.OnPidFilterButton();
        // Written from the store and not from n, so the profile records what the button's handler
        // really left in force.
        ProfileSection::WriteInt(ResString(IDS_PID_FILTER_ACTIVE), s.GetPidFilterActive() ? 1 : 0);
        return kMibStatusOk;
    case MibVar::PidFilterPositive:
        s.SetPidFilterPositive(n != 0);
        ProfileSection::WriteInt(ResString(IDS_PID_FILTER_POSITIVE), n);
        return kMibStatusOk;
    case MibVar::PidFilterExpression:
        SetPidExpression(value.text);
        return kMibStatusOk;
    case MibVar::PidFilterDropNull:
        s.SetPidFilterDropNull(n != 0);
        ProfileSection::WriteInt(ResString(IDS_PID_FILTER_DROP_NULL), n);
        return kMibStatusOk;
    case MibVar::Recording:
        // A recording on its way goes on as it is (a start would restart
        // its file times).
        if (n == 1 && (state == APP_STARTING || state == APP_RECORDING))
            return kMibStatusOk;
        if (n == 1)
            return window.StartRecording() ? kMibStatusOk : kMibGenErr;
        // A second stop while the first is under way is accepted without running OnStop again; in
        // any other state, even without a recording, OnStop is called.
        if (n == 0 && state != APP_STOPPING)
            window.OnStop();
        return kMibStatusOk;
    case MibVar::ScheduleMode:
        // The button toggles, so asking for the mode already in force must not press it.
        if ((n != 0) != v.scheduleMode)
            window.OnScheduleButton();
        return kMibStatusOk;
    case MibVar::RemoteControl:
        if ((n != 0) != v.remoteControl)
            window.OnRemoteControlButton();
        return kMibStatusOk;
    default:
        // The SDI reserved values and the capture method change nothing.
        return kMibStatusOk;
    }
}
