// Every variable of the recorder's MIB read and set against a stand-in for
// the window: what a GET answers, what a SET answers, which of the window's
// operations it runs, and what it leaves in the store and the profile.
#include "window_logic/WindowMib.h"

#include "window_logic/MibValues.h"
#include "window_logic/ScheduleStore.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/MemoryProfileStore.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The window's operations leave a line each in calls; the few whose effect
// the variables read back act on the store as the window's do.
class FakeWindow final : public MibWindowState {
public:
    // Most IP rows expect the record to reach SetIpParameters, so the port takes IP unless a row
    // says otherwise. With the flag cleared, a SET of the port is refused before any operation
    // runs.
    FakeWindow() { values.portTakesIp = true; }

    // What the window would report at this moment. A row's given fills in the fields it needs and
    // leaves the others at their defaults, which the rows without a given rely on.
    MibWindowValues values;
    MibPortTraits otherPort; // of every other adapter entry
    // The settings behind the variables. A given writes them before the WindowMib is built, and a
    // row's then reads them back to see what a SET stored.
    SettingsStore store;
    // Ready by default, so a row that says nothing runs with no recording under way.
    AppState state = APP_READY;
    MibAdapterIdentity identity;
    // What CheckDiskSpace returns; the row for the free space puts 4096 here and expects the GET
    // to answer the same.
    std::int32_t diskFreeMb = 0;
    bool refuses = false;        // the adapter change, the start and the IP record
    bool receptionFails = false; // stopping and starting reception
    // Kept in the order the operations ran. The tests compare the whole list, so a missing,
    // additional or misplaced call fails a row just as a wrong argument does.
    std::vector<std::string> calls;
    // The last record the receiver accepted. It stays empty when SetIpParameters is not called or
    // refuses, which is how a check is shown to have applied nothing.
    std::optional<VzTsIpPars> applied;

    MibWindowValues Values() override { return values; }
    // Returned by reference, so what WindowMib writes here is what a row's then sees.
    SettingsStore& Store() override { return store; }
    AppState State() override { return state; }
    MibAdapterIdentity AdapterIdentity() override { return identity; }
    std::int32_t CheckDiskSpace() override
    {
        // Logged although it belongs to a GET: the row for the free space expects the check to run
        // each time the variable is read, not a remembered figure.
        Call("CheckDiskSpace");
        return diskFreeMb;
    }

    bool ChooseAdapter(int index) override
    {
        // The index counts from 0 while the variable counts from 1, so a SET of 3 is logged as
        // "ChooseAdapter 2". The call is logged before the outcome is known, so a refused change
        // still leaves its line.
        Call("ChooseAdapter", index);
        return !refuses;
    }
    // The index is ignored: whichever other entry is asked about, the same traits come back.
    MibPortTraits PortTraits(int) override { return otherPort; }
    // The bool is logged as a number, giving "ChooseSdiMode 1" for on and "ChooseSdiMode 0" for
    // off.
    void ChooseSdiMode(bool on) override { Call("ChooseSdiMode", on); }

    bool StopReception() override
    {
        // The line is written even when stopping fails. The failing row needs that, because it
        // expects the alarm and then the rest of the sequence after this attempt.
        Call("StopReception");
        return !receptionFails;
    }
    bool StartReception() override
    {
        // Shares receptionFails with StopReception, so one flag makes both halves of the halt and
        // restart fail in the same row.
        Call("StartReception");
        return !receptionFails;
    }
    bool SetIpParameters(const VzTsIpPars& record) override
    {
        // The attempt is logged first, so the calls of a refused record look like those of an
        // accepted one up to this point.
        Call("SetIpParameters");
        // A refusal leaves applied as it was. Neither outcome touches the store, so a changed IP
        // record in the store was put there by WindowMib after the receiver had its say.
        if (refuses)
            return false;
        applied = record;
        return true;
    }
    // The text is logged whole, which ties the rows to the exact wording of the alarm.
    void ShowAlarm(const std::string& text) override { calls.push_back("ShowAlarm " + text); }
    // Takes the number the variable uses, not the VZ_IP_PROTO constant stored in the record; a SET
    // of 1 shows 1 and stores VZ_IP_PROTO_RTP.
    void ShowIpProtocol(std::int32_t mibProtocol) override { Call("ShowIpProtocol", mibProtocol); }
    void ShowIpAddress(const std::uint8_t (&address)[4]) override
    {
        calls.push_back("ShowIpAddress " + MibIpText(address));
    }
    void ShowIpPort(std::uint16_t port) override { Call("ShowIpPort", port); }
    // The last line in the rows that change the address, the port, the FEC mode or the source
    // filter. The protocol rows do not expect it.
    void OnKillfocusIpAddress() override { Call("OnKillfocusIpAddress"); }

    // Logs the text as the manager sent it. For "/rec/news.ts" the field keeps the extension,
    // while the store gets "/rec/news".
    void ChooseRecordFile(const std::string& text) override { calls.push_back("ChooseRecordFile " + text); }
    // The number logged is the mode constant, not the variable's value: a SET of 0 gives
    // "ChooseRecordMode 1038" and stores RECORD_MODE_FILE_DURATION.
    void ChooseRecordMode(int mode) override { Call("ChooseRecordMode", mode); }
    // Called after a limit has changed, with the mode in force rather than the one the limit
    // belongs to. A file duration set in the file size mode is therefore followed by "OnRecordMode
    // 1039", not 1038.
    void OnRecordMode(int mode) override { Call("OnRecordMode", mode); }
    void SetFileDuration(std::uint32_t seconds) override { Call("SetFileDuration", seconds); }
    void SetMaxSizeMb(std::int32_t mb) override { Call("SetMaxSizeMb", mb); }
    // Like the record mode, the option is logged by its constant: a SET of 1 gives
    // "ChooseRecordOption 1042".
    void ChooseRecordOption(int option) override { Call("ChooseRecordOption", option); }
    // Comes before ParsePidFilter when a PID expression is set, with the record option in force.
    void OnRecordOption(int option) override { Call("OnRecordOption", option); }
    // Follows a SET of the record option, and runs alone for an unknown option such as 7, which is
    // accepted without choosing anything.
    void OnSelchangeAdapter() override { Call("OnSelchangeAdapter"); }
    // Gets the value reduced to on or off: a SET of 5 is logged as "ShowLoopFile 1".
    void ShowLoopFile(bool on) override { Call("ShowLoopFile", on); }
    void ShowMaxFiles(std::int32_t count) override { Call("ShowMaxFiles", count); }
    void ShowEraseAgeHours(std::int32_t hours) override { Call("ShowEraseAgeHours", hours); }
    void SetDeletionMethod(int method) override
    {
        Call("SetDeletionMethod", method);
        // The deletion variable is answered from the store, so without this line a GET after a SET
        // would still give the old rule. The constants differ from the variable's values: 1 is
        // logged as 1044, 2 as 1043 and 0 as 1045.
        store.SetDeletionMethod(method);
    }
    // Clearing comes before SetDeletionMethod when the rule is none, while the two check
    // operations below come after it; the rows hold WindowMib to that order.
    void ClearEraseChecks() override { Call("ClearEraseChecks"); }
    void CheckEraseByCount() override { Call("CheckEraseByCount"); }
    void CheckEraseByAge() override { Call("CheckEraseByAge"); }

    void ParsePidFilter() override { Call("ParsePidFilter"); }
    void OnPidFilterButton() override
    {
        Call("OnPidFilterButton");
        // The button toggles and does not take a wanted state. WindowMib has to compare first and
        // press only on a difference; pressing for "on" while filtering is already on would switch
        // it off, and the row for that case expects no call.
        store.SetPidFilterActive(!store.GetPidFilterActive());
    }

    bool StartRecording() override
    {
        // Logs the attempt and answers by refuses. The state is not moved to APP_STARTING or
        // APP_RECORDING, so a later GET would still see the state the row gave.
        Call("StartRecording");
        return !refuses;
    }
    void OnStop() override { Call("OnStop"); }
    // The fake does not flip scheduleMode. The rows prove that the button is pressed when the
    // wanted state differs and left alone when it is the same.
    void OnScheduleButton() override { Call("OnScheduleButton"); }
    // Logged as a press only; values.remoteControl stays as the row set it.
    void OnRemoteControlButton() override { Call("OnRemoteControlButton"); }

private:
    // Two overloads keep the lines uniform: an operation without argument leaves its bare name,
    // one with a number leaves the name, a blank and the number.
    void Call(const char* name) { calls.emplace_back(name); }
    // The 64-bit parameter takes the bool, int, 16-bit and unsigned 32-bit arguments of the
    // operations above without losing a value, so one overload serves them and a bool prints as 0
    // or 1.
    void Call(const char* name, std::int64_t n) { calls.push_back(std::string(name) + " " + std::to_string(n)); }
};

// A numeric answer with an empty text. The GET test compares both members, so a variable that also
// filled in a text would fail.
MibValue N(std::int32_t n) { return MibValue{n, {}}; }
// A text answer whose number is 0. An empty text from T("") therefore equals N(0), and also the
// answer a row has by default.
MibValue T(std::string text) { return MibValue{0, std::move(text)}; }

constexpr std::uint8_t kOk = SNMP_ST_OK;
// For a value the rules turn down, and also for an IP record the receiver refuses.
constexpr std::uint8_t kBad = SNMP_ST_BADVALUE;
// For a SET whose value was acceptable but whose operation failed, as with a refused adapter
// change or a refused start of recording.
constexpr std::uint8_t kGenErr = SNMP_ST_GENERR;

// One schedule in the two forms that have to match. The profile separates its 16 fields by bars
// and ends in the run flag; a GET separates them by commas and puts that last field in quotes. A
// SET of the comma form stores exactly the bar form, so the pair covers both directions.
constexpr const char* kStored = "5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/data/take|0";
constexpr const char* kCommaForm = "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,/data/take,\"0\"";

using Given = std::function<void(FakeWindow&)>;

// The stored IP reception record 10.0.0.1:5000, RTP with FEC, from 1.2.3.4:99.
void StoredIp(FakeWindow& w)
{
    // The store hands out a pointer to its own record, so assigning through it changes the
    // settings directly, without any operation being logged.
    VzTsIpPars& r = *w.store.GetIpParameters();
    // The members are, in order, address, port, source filter address, source port, protocol and
    // FEC mode. They are all replaced together, and the values differ from one another, so a
    // variable that reads the wrong member shows up.
    r = VzTsIpPars{{10, 0, 0, 1}, 5000, {1, 2, 3, 4}, 99, VZ_IP_PROTO_RTP, VZ_IP_FEC_ON};
}
Given Device(std::int32_t type)
{
    // The type is captured by value because the step runs long after Device has returned, when a
    // test reaches the row.
    return [type](FakeWindow& w) { w.values.deviceType = type; };
}
Given Sdi(bool mode, int captureChoice)
{
    // A captureChoice of -1 stands for no choice in the combo box. With a choice of 1 in SDI mode,
    // a GET first stores 1 and then answers 0; a choice of 2 is answered as 1. Outside SDI mode
    // the choice is ignored and the stored method counts.
    return [=](FakeWindow& w) {
        w.store.SetSdiMode(mode);
        w.values.captureChoice = captureChoice;
    };
}
// A recording is requested with the options single file, manual, loop off,
// deletion by age after 24 hours and 3 files at the most.
void Requested(FakeWindow& w)
{
    // The request flag and the application state are separate inputs, and a real recording has
    // both, so they are set together.
    w.values.recordRequested = true;
    w.state = APP_RECORDING;
    // The rows for a value in force depend on these settings: they send record mode 2, deletion
    // rule 2, 24 hours and 3 files and expect them to be taken without a call. The loop file is
    // not set here and relies on the store's default of off. Changing a number means changing
    // those rows too.
    w.store.SetRecordMode(RECORD_MODE_MANUAL);
    w.store.SetRecordOption(RECORD_OPTION_SINGLE_FILE);
    w.store.SetDeletionMethod(DELETION_BY_AGE);
    w.store.SetEraseAgeHours(24);
    w.store.SetMaxFiles(3);
}
// A recording in this mode: its file began 100 s ago at 20 MB at the
// start; 18 MB are written.
Given RecordingFile(std::int32_t mode)
{
    // The mode is a parameter because it decides which limit may still be changed during a
    // recording: the duration in the duration mode, the size in the size mode. A SET of the other
    // limit is refused.
    return [mode](FakeWindow& w) {
        w.values.recordRequested = true;
        w.state = APP_RECORDING;
        w.store.SetRecordMode(mode);
        w.values.now = 1'000'000;
        // A fixed clock makes the edge exact. The file has run 1000000 - 999900 = 100 s, so a
        // duration of 104 leaves 4 s and is refused, while 105 leaves 5 s and is taken.
        w.values.fileStartTime = 1'000'000 - 100;
        // Two lower bounds meet here. A size of 19 is refused for lying below the 20 MB in force
        // at the start; 22 passes that bound but is only 4 MB above the 18 MB written and is
        // refused too; 23 is 5 MB above and is taken.
        w.values.maxSizeMbAtStart = 20;
        w.values.fileSizeMb = 18;
    };
}
Given All(std::vector<Given> steps)
{
    // The steps are moved into the lambda, which then owns them; the rows outlive the argument
    // they were built from. They run in the order listed, so a later step overrides an earlier one
    // that sets the same value.
    return [steps = std::move(steps)](FakeWindow& w) {
        for (const Given& step : steps)
            step(w);
    };
}
void ThreeAdapters(FakeWindow& w)
{
    // The entries give the upper bound for an adapter number, here 3.
    w.values.adapterEntries = {"a", "b", "c"};
    // Counts from 0, so the adapter in force is number 2 to a manager. During a recording a SET of
    // 2 is accepted without a call and a SET of 3 is refused, although 3 is a valid number
    // otherwise.
    w.values.selectedAdapter = 1;
}
// A path of this many bytes.
std::string Long(std::size_t bytes) { return "/" + std::string(bytes - 1, 'r'); }
// A one-shot schedule in comma form whose path makes the text this long.
std::string ScheduleWithPath(std::size_t bytes)
{
    // These 14 fields take 40 characters including the comma before the path. The text ends with
    // the path and leaves out the run flag, which the SET adds.
    const std::string fields = "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,";
    // The 2 pays for the quotes: for 100 bytes the path gets 58, and 40 + 1 + 58 + 1 is 100. A GET
    // drops these quotes but appends ,"0", so its text is 2 longer than the one sent. That is why
    // kMibMaxText - 2 just fits and kMibMaxText - 1 is refused.
    return fields + "\"" + Long(bytes - fields.size() - 2) + "\"";
}
void Schedules(std::initializer_list<int> entries)
{
    // Written straight to the profile, past WindowMib and its checks. A memory profile has to be
    // in force by then, so the tests set one up before they run a row's given.
    for (int n : entries)
        ProfileSection::WriteScheduleEntry(n, kStored);
}

std::string ListWith(std::initializer_list<int> used)
{
    // Builds the expected answer independently of WindowMib, from the same limit on entries.
    std::string list;
    for (int n = 1; n <= kMibScheduleEntries; ++n) {
        // Free entries are listed too, with their number and nothing behind it. For {1, 3} the
        // text starts with "1: ", the comma form and a blank, then "2: " and another blank, so a
        // free entry ends in two blanks.
        list += std::to_string(n) + ": ";
        if (std::find(used.begin(), used.end(), n) != used.end())
            list += kCommaForm;
        // Also written after the last entry, so the list ends in a blank.
        list += " ";
    }
    return list;
}

// One GET or SET with all that should come of it. A row without set is a GET and is judged by
// answer; a row with set is judged by status. The calls, the profile values and then are looked at
// in both cases. Both tests walk the same rows, so a new SET row is covered as a real SET and as a
// check at once.
struct Row {
    // Goes into the failure trace, the one thing that tells a failing row from the others, so it
    // should be distinct.
    const char* what;
    MibVar var;
    // Selects the schedule entry, counted from 1; the rows for other variables leave it at 0.
    int index = 0;
    // Runs on a fresh window before the WindowMib exists; without one the window's defaults apply.
    Given given = nullptr;
    std::optional<MibValue> set = std::nullopt; // a GET without one
    MibValue answer{};                          // what the GET answers
    std::uint8_t status = kOk;                  // what the SET answers
    // The full expected log. Left empty it is a claim as well: no operation ran, as for refused
    // values or for values already in force.
    std::vector<std::string> calls{};
    // Just the names listed are looked up, so a write under another name goes unnoticed by the
    // first test. The values are integers; a stored string has to be compared in then.
    std::vector<std::pair<const char*, int>> profile{}; // the values under these names afterwards
    // For effects that the other members cannot express, above all what the store holds
    // afterwards. Runs last, after the calls have been compared.
    Given then = nullptr;
    // Set for the refusals that depend on the window or the receiver and not on the value. A check
    // cannot foresee them, so it answers kOk where the SET itself fails.
    bool byOutcome = false; // the status comes from carrying the SET out
};

// Every variable's GETs and SETs, while Ready unless a row says otherwise.
const std::vector<Row>& Rows()
{
    // Built once, at the first call, and shared by both tests; it is const because neither may
    // influence the other through it. Rows do not depend on their order, since each one gets its
    // own window and profile. The pairs of rows around a limit belong together: one value just
    // inside, one just outside.
    static const std::vector<Row> rows{
        // The adapter group.
        {.what = "the adapter entries, each with a blank",
         .var = MibVar::AdapterList,
         .given =
             [](FakeWindow& w) {
                 // The answer joins the entries with a blank after each, the last one included, so
                 // the expected text ends in a blank.
                 w.values.adapterEntries = {"1: ASI-Input", "2: IP-Input"};
             },
         .answer = T("1: ASI-Input 2: IP-Input ")},
        {.what = "no adapter entry", .var = MibVar::AdapterList, .answer = T("")},
        {.what = "the selected adapter counts from 1",
         .var = MibVar::AdapterIndex,
         .given = [](FakeWindow& w) { w.values.selectedAdapter = 1; },
         .answer = N(2)},
        {.what = "no adapter selected", .var = MibVar::AdapterIndex, .answer = N(0)},
        {.what = "an adapter chosen by its number",
         .var = MibVar::AdapterIndex,
         .given =
             [](FakeWindow& w) {
                 // With three entries, 3 is the highest number accepted.
                 w.values.adapterEntries = {"a", "b", "c"};
             },
         .set = N(3),
         .calls = {"ChooseAdapter 2"}},
        {.what = "an adapter change the window refuses",
         .var = MibVar::AdapterIndex,
         .given =
             [](FakeWindow& w) {
                 w.values.adapterEntries = {"a", "b", "c"};
                 // The number 2 is within the entries, so the rules pass it and ChooseAdapter
                 // runs; the failure is the window's and is answered with kGenErr, not kBad.
                 w.refuses = true;
             },
         .set = N(2),
         .status = kGenErr,
         .calls = {"ChooseAdapter 1"},
         .byOutcome = true},
        {.what = "an adapter number above the entries",
         .var = MibVar::AdapterIndex,
         .given =
             [](FakeWindow& w) {
                 // Number 4 is one past the three entries and is refused before the window is
                 // asked, hence no call.
                 w.values.adapterEntries = {"a", "b", "c"};
             },
         .set = N(4),
         .status = kBad},
        {.what = "adapter number 0", .var = MibVar::AdapterIndex, .set = N(0), .status = kBad},
        {.what = "every identity item",
         .var = MibVar::AdapterInfo,
         .given = [](FakeWindow& w) { w.identity = {true, "VZA-2145", "Rev 3", "bus 2", 4, "4702", "27 MHz"}; },
         .answer =
             T("Adapter Info: Type: VZA-2145 Rev 3. Location: bus 2. Firmware: V4. Serial#: 4702. Crystal: 27 MHz. ")},
        {.what = "an adapter whose items cannot be read",
         .var = MibVar::AdapterInfo,
         .given = [](FakeWindow& w) { w.identity.hasInputPort = true; },
         .answer = T("Adapter Info: Type: PN resource not found . ")},
        {.what = "no input port",
         .var = MibVar::AdapterInfo,
         .given = [](FakeWindow& w) { w.identity = {false, "VZA-2145", "Rev 3", "bus 2", 4, "4702", "27 MHz"}; },
         .answer = T("Adapter Info: No input adapter available")},
        {.what = "a read-only variable takes no SET", .var = MibVar::AdapterInfo, .set = T("x"), .status = kBad},

        // The transport-stream and SDI input groups.
        {.what = "a transport stream with the Signal indicator clear", .var = MibVar::TsSignal, .answer = N(1)},
        {.what = "the Signal indicator set",
         .var = MibVar::TsSignal,
         .given = [](FakeWindow& w) { w.values.signalIndicatorSet = true; },
         .answer = N(0)},
        {.what = "no transport stream in SDI mode", .var = MibVar::TsSignal, .given = Sdi(true, -1), .answer = N(0)},
        {.what = "188-byte packets",
         .var = MibVar::TsSync,
         .given = [](FakeWindow& w) { w.values.packetSizeCode = 2; },
         .answer = N(1)},
        {.what = "204-byte packets",
         .var = MibVar::TsSync,
         .given = [](FakeWindow& w) { w.values.packetSizeCode = 3; },
         .answer = N(1)},
        {.what = "no packet sync",
         .var = MibVar::TsSync,
         .given = [](FakeWindow& w) { w.values.packetSizeCode = 1; },
         .answer = N(0)},
        {.what = "the packet size of code 2",
         .var = MibVar::TsPacketSize,
         .given = [](FakeWindow& w) { w.values.packetSizeCode = 2; },
         .answer = N(188)},
        {.what = "the packet size of code 3",
         .var = MibVar::TsPacketSize,
         .given = [](FakeWindow& w) { w.values.packetSizeCode = 3; },
         .answer = N(204)},
        {.what = "no packet size", .var = MibVar::TsPacketSize, .answer = N(0)},
        {.what = "the TS rate as digits",
         .var = MibVar::TsRate,
         .given = [](FakeWindow& w) { w.values.inputRate = 5'000'000'000; },
         .answer = T("5000000000")},
        {.what = "the SDI rate as digits",
         .var = MibVar::SdiRate,
         .given = [](FakeWindow& w) { w.values.inputRate = 270'000'000; },
         .answer = T("270000000")},
        {.what = "the SDI check box",
         .var = MibVar::SdiMode,
         .given = [](FakeWindow& w) { w.values.sdiChecked = true; },
         .answer = N(1)},
        {.what = "SDI mode on",
         .var = MibVar::SdiMode,
         .given = [](FakeWindow& w) { w.values.portHasSdi = true; },
         .set = N(1),
         .calls = {"ChooseSdiMode 1"}},
        {.what = "SDI mode off",
         .var = MibVar::SdiMode,
         .given = [](FakeWindow& w) { w.values.portHasSdi = true; },
         .set = N(0),
         .calls = {"ChooseSdiMode 0"}},
        {.what = "an SDI mode of 2",
         .var = MibVar::SdiMode,
         .given = [](FakeWindow& w) { w.values.portHasSdi = true; },
         .set = N(2),
         .status = kBad},
        {.what = "any SDI mode on a port without SDI changes nothing", .var = MibVar::SdiMode, .set = N(7)},
        {.what = "no SDI compression", .var = MibVar::SdiReserved, .answer = N(0)},
        {.what = "a reserved value above 1 in SDI mode",
         .var = MibVar::SdiReserved,
         .given = Sdi(true, -1),
         .set = N(2),
         .status = kBad},
        {.what = "a reserved value above 1 outside SDI mode", .var = MibVar::SdiReserved, .set = N(2)},
        {.what = "the capture choice stored before it is read",
         .var = MibVar::SdiCaptureMethod,
         .given = Sdi(true, 1),
         .answer = N(0),
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetSdiCaptureMethod(), 1); }},
        {.what = "capture method 2 reads as 1", .var = MibVar::SdiCaptureMethod, .given = Sdi(true, 2), .answer = N(1)},
        {.what = "outside SDI mode the combo box holds no capture method",
         .var = MibVar::SdiCaptureMethod,
         .given = Sdi(false, 1),
         .answer = N(1),
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetSdiCaptureMethod(), 0); }},
        {.what = "no capture choice keeps the stored method",
         .var = MibVar::SdiCaptureMethod,
         .given = All({Sdi(true, -1), [](FakeWindow& w) { w.store.SetSdiCaptureMethod(2); }}),
         .answer = N(1),
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetSdiCaptureMethod(), 2); }},
        {.what = "capture method 1 is taken", .var = MibVar::SdiCaptureMethod, .given = Sdi(true, 0), .set = N(1)},
        {.what = "capture method 2", .var = MibVar::SdiCaptureMethod, .set = N(2), .status = kBad},
        {.what = "the second reserved value stores the capture choice too",
         .var = MibVar::SdiReserved2,
         .given = Sdi(true, 1),
         .answer = N(1),
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetSdiCaptureMethod(), 1); }},
        {.what = "a second reserved value above 1 in SDI mode",
         .var = MibVar::SdiReserved2,
         .given = Sdi(true, -1),
         .set = N(2),
         .status = kBad},
        {.what = "an SDI signal", .var = MibVar::SdiSignal, .given = Sdi(true, -1), .answer = N(1)},
        {.what = "no SDI signal outside SDI mode", .var = MibVar::SdiSignal, .answer = N(0)},
        {.what = "an SDI lock", .var = MibVar::SdiLock, .given = Sdi(true, -1), .answer = N(1)},
        {.what = "the TS Sync indicator set",
         .var = MibVar::SdiLock,
         .given =
             [](FakeWindow& w) {
                 w.store.SetSdiMode(true);
                 // The indicator works the other way round: set means there is no lock. SDI mode
                 // alone would answer 1, so the 0 comes from this line.
                 w.values.tsSyncIndicatorSet = true;
             },
         .answer = N(0)},
        {.what = "the picture lines of the IO sub-standard",
         .var = MibVar::SdiVideoLines,
         .given = [](FakeWindow& w) { w.store.SetIoSubStandard(89); },
         .answer = N(625)},

        // The IP reception group reads the record stored when it was entered.
        {.what = "the stored protocol", .var = MibVar::IpProtocol, .given = StoredIp, .answer = N(1)},
        {.what = "the stored address", .var = MibVar::IpAddress, .given = StoredIp, .answer = T("10.0.0.1")},
        {.what = "the stored port", .var = MibVar::IpPort, .given = StoredIp, .answer = N(5000)},
        {.what = "the stored FEC mode", .var = MibVar::IpFecMode, .given = StoredIp, .answer = N(1)},
        {.what = "the stored source filter",
         .var = MibVar::IpSourceFilterAddress,
         .given = StoredIp,
         .answer = T("1.2.3.4")},
        {.what = "the stored source port", .var = MibVar::IpSourceFilterPort, .given = StoredIp, .answer = N(99)},
        {.what = "a protocol on a network device: reception halted around the change",
         .var = MibVar::IpProtocol,
         .given = Device(DEVICE_TYPE_NETWORK),
         .set = N(1),
         .calls = {"StopReception", "SetIpParameters", "StartReception", "ShowIpProtocol 1"},
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetIpParameters()->protocol, VZ_IP_PROTO_RTP); }},
        {.what = "a protocol on a port that is no IP device is applied, not stored",
         .var = MibVar::IpProtocol,
         .given = Device(2145),
         .set = N(0),
         .calls = {"SetIpParameters"},
         .then =
             [](FakeWindow& w) {
                 // An ASSERT, since the next line dereferences applied. On failure it leaves just
                 // this lambda, and the test goes on to the next row.
                 ASSERT_TRUE(w.applied);
                 // The variable's 0 reaches the receiver as VZ_IP_PROTO_AUTO.
                 EXPECT_EQ(w.applied->protocol, VZ_IP_PROTO_AUTO);
                 // The store keeps the protocol it starts with, because no given has changed it.
                 // Applying a record and storing it are two steps, and this device type gets the
                 // first without the second.
                 EXPECT_EQ(w.store.GetIpParameters()->protocol, VZ_IP_PROTO_UDP);
             }},
        {.what = "protocol 3", .var = MibVar::IpProtocol, .set = N(3), .status = kBad},
        {.what = "a port whose receiver takes no IP reception record",
         .var = MibVar::IpPort,
         .given = [](FakeWindow& w) { w.values.portTakesIp = false; },
         .set = N(1234),
         .status = kBad},
        {.what = "a network device whose reception will not halt or start again",
         .var = MibVar::IpProtocol,
         .given =
             [](FakeWindow& w) {
                 w.values.deviceType = DEVICE_TYPE_NETWORK;
                 // Neither failure ends the SET: each raises its alarm, the record is still handed
                 // over between them, and the answer stays kOk. A failed halt must not keep the
                 // new protocol from being applied.
                 w.receptionFails = true;
             },
         .set = N(2),
         .calls = {"StopReception", "ShowAlarm Error: failed to halt Ethernet port reception", "SetIpParameters",
                   "StartReception", "ShowAlarm Error: failed to start Ethernet port reception", "ShowIpProtocol 2"}},
        {.what = "an address the receiver refuses is not stored",
         .var = MibVar::IpAddress,
         .given =
             [](FakeWindow& w) {
                 w.values.deviceType = 160;
                 w.refuses = true;
             },
         .set = T("10.0.0.9"),
         .status = kBad,
         .calls = {"SetIpParameters"},
         .then = [](FakeWindow& w) { EXPECT_EQ(MibIpText(w.store.GetIpParameters()->ip), "0.0.0.0"); },
         .byOutcome = true},
        {.what = "an address on an IP device",
         .var = MibVar::IpAddress,
         .given = All({StoredIp, Device(2160)}),
         .set = T("239.1.2.3"),
         .calls = {"SetIpParameters", "ShowIpAddress 239.1.2.3", "OnKillfocusIpAddress"},
         .then =
             [](FakeWindow& w) {
                 EXPECT_EQ(MibIpText(w.store.GetIpParameters()->ip), "239.1.2.3");
                 EXPECT_EQ(w.store.GetIpParameters()->port, 5000); // the rest of the record as it was
             }},
        {.what = "a three-character address", .var = MibVar::IpAddress, .set = T("1.2"), .status = kBad},
        {.what = "a port on an IP device",
         .var = MibVar::IpPort,
         .given = Device(2162),
         .set = N(1234),
         .calls = {"SetIpParameters", "ShowIpPort 1234", "OnKillfocusIpAddress"},
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetIpParameters()->port, 1234); }},
        {.what = "a port above 65535", .var = MibVar::IpPort, .set = N(65536), .status = kBad},
        {.what = "a FEC mode is stored on any device",
         .var = MibVar::IpFecMode,
         .given = Device(2145),
         .set = N(1),
         .calls = {"SetIpParameters", "OnKillfocusIpAddress"},
         .profile = {{"VZIP FEC Mode", 1}},
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetIpParameters()->fecMode, VZ_IP_FEC_ON); }},
        {.what = "FEC mode 2", .var = MibVar::IpFecMode, .set = N(2), .status = kBad},
        {.what = "a source filter",
         .var = MibVar::IpSourceFilterAddress,
         .set = T("192.168.7.1"),
         .calls = {"SetIpParameters", "OnKillfocusIpAddress"},
         .profile = {{"VZIP Source Filter Address (BYTE0)", 192},
                     {"VZIP Source Filter Address (BYTE1)", 168},
                     {"VZIP Source Filter Address (BYTE2)", 7},
                     {"VZIP Source Filter Address (BYTE3)", 1}}},
        {.what = "a source filter with a number above 255",
         .var = MibVar::IpSourceFilterAddress,
         .set = T("1.2.3.256"),
         .status = kBad},
        {.what = "a source port",
         .var = MibVar::IpSourceFilterPort,
         .set = N(99),
         .calls = {"SetIpParameters", "OnKillfocusIpAddress"},
         .profile = {{"VZIP Source Filter Port", 99}}},
        {.what = "a negative source port", .var = MibVar::IpSourceFilterPort, .set = N(-1), .status = kBad},

        // While a recording is requested the adapter, input and IP variables,
        // whose controls are disabled then, take only the value in force and
        // change nothing; the reserved SDI values have no control.
        {.what = "another adapter while recording",
         .var = MibVar::AdapterIndex,
         .given = All({Requested, ThreeAdapters}),
         .set = N(3),
         .status = kBad},
        {.what = "the adapter in force while recording",
         .var = MibVar::AdapterIndex,
         .given = All({Requested, ThreeAdapters}),
         .set = N(2)},
        {.what = "SDI mode while recording",
         .var = MibVar::SdiMode,
         .given = All({Requested, [](FakeWindow& w) { w.values.portHasSdi = true; }}),
         .set = N(1),
         .status = kBad},
        {.what = "the SDI mode in force while recording",
         .var = MibVar::SdiMode,
         .given = All({Requested, [](FakeWindow& w) { w.values.portHasSdi = true; }}),
         .set = N(0)},
        {.what = "SDI mode while recording on a port without SDI",
         .var = MibVar::SdiMode,
         .given = Requested,
         .set = N(1),
         .status = kBad},
        {.what = "another capture method while recording",
         .var = MibVar::SdiCaptureMethod,
         .given = All({Requested, Sdi(true, 1)}),
         .set = N(1),
         .status = kBad},
        {.what = "the capture method in force while recording, read without storing the choice",
         .var = MibVar::SdiCaptureMethod,
         .given = All({Requested, Sdi(true, 1)}),
         .set = N(0),
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetSdiCaptureMethod(), 0); }},
        {.what = "a reserved SDI value while recording", .var = MibVar::SdiReserved, .given = Requested, .set = N(5)},
        {.what = "another protocol while recording",
         .var = MibVar::IpProtocol,
         .given = All({Requested, StoredIp, Device(DEVICE_TYPE_NETWORK)}),
         .set = N(2),
         .status = kBad},
        {.what = "the protocol in force while recording",
         .var = MibVar::IpProtocol,
         .given = All({Requested, StoredIp, Device(DEVICE_TYPE_NETWORK)}),
         .set = N(1)},
        {.what = "another address while recording",
         .var = MibVar::IpAddress,
         .given = All({Requested, StoredIp, Device(DEVICE_TYPE_NETWORK)}),
         .set = T("10.0.0.9"),
         .status = kBad},
        {.what = "the address in force while recording",
         .var = MibVar::IpAddress,
         .given = All({Requested, StoredIp, Device(DEVICE_TYPE_NETWORK)}),
         .set = T("10.0.0.1")},
        {.what = "another port while recording",
         .var = MibVar::IpPort,
         .given = All({Requested, StoredIp, Device(DEVICE_TYPE_NETWORK)}),
         .set = N(5001),
         .status = kBad},
        {.what = "the port in force while recording",
         .var = MibVar::IpPort,
         .given = All({Requested, StoredIp, Device(DEVICE_TYPE_NETWORK)}),
         .set = N(5000)},
        {.what = "another FEC mode while recording",
         .var = MibVar::IpFecMode,
         .given = All({Requested, StoredIp}),
         .set = N(0),
         .status = kBad},
        {.what = "the FEC mode in force while recording",
         .var = MibVar::IpFecMode,
         .given = All({Requested, StoredIp}),
         .set = N(1)},
        {.what = "another source filter while recording",
         .var = MibVar::IpSourceFilterAddress,
         .given = All({Requested, StoredIp}),
         .set = T("1.2.3.5"),
         .status = kBad},
        {.what = "the source filter in force while recording",
         .var = MibVar::IpSourceFilterAddress,
         .given = All({Requested, StoredIp}),
         .set = T("1.2.3.4")},
        {.what = "another source port while recording",
         .var = MibVar::IpSourceFilterPort,
         .given = All({Requested, StoredIp}),
         .set = N(98),
         .status = kBad},
        {.what = "the source port in force while recording",
         .var = MibVar::IpSourceFilterPort,
         .given = All({Requested, StoredIp}),
         .set = N(99)},

        // The recording group.
        {.what = "the record file",
         .var = MibVar::RecordFile,
         .given = [](FakeWindow& w) { w.store.SetRecordFile("/rec/take"); },
         .answer = T("/rec/take")},
        {.what = "a record file loses its extension in the store, not in the field",
         .var = MibVar::RecordFile,
         .set = T("/rec/news.ts"),
         .calls = {"ChooseRecordFile /rec/news.ts"},
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetRecordFile(), "/rec/news"); }},
        {.what = "another record file while recording",
         .var = MibVar::RecordFile,
         .given = All({Requested, [](FakeWindow& w) { w.store.SetRecordFile("/rec/take"); }}),
         .set = T("/rec/other"),
         .status = kBad,
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetRecordFile(), "/rec/take"); }},
        {.what = "the record file in force while recording, also with its extension",
         .var = MibVar::RecordFile,
         .given = All({Requested, [](FakeWindow& w) { w.store.SetRecordFile("/rec/take"); }}),
         .set = T("/rec/take.ts")},
        // What a GET could not give back whole is refused.
        {.what = "a record file a GET gives back whole",
         .var = MibVar::RecordFile,
         .set = T(Long(kMibMaxText)),
         .calls = {"ChooseRecordFile " + Long(kMibMaxText)}},
        {.what = "a record file a GET would cut",
         .var = MibVar::RecordFile,
         .given = [](FakeWindow& w) { w.store.SetRecordFile("/rec/take"); },
         .set = T(Long(kMibMaxText + 1)),
         .status = kBad,
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetRecordFile(), "/rec/take"); }},
        {.what = "a record file whose last character a GET would cut",
         .var = MibVar::RecordFile,
         .set = T(Long(kMibMaxText - 1) + "\xC3\x84"),
         .status = kBad},
        {.what = "a record file that is short enough without its extension",
         .var = MibVar::RecordFile,
         .set = T(Long(kMibMaxText - 2) + ".ts"),
         .calls = {"ChooseRecordFile " + Long(kMibMaxText - 2) + ".ts"}},
        {.what = "the record mode",
         .var = MibVar::RecordMode,
         .given = [](FakeWindow& w) { w.store.SetRecordMode(RECORD_MODE_FILE_SIZE); },
         .answer = N(1)},
        {.what = "a record mode",
         .var = MibVar::RecordMode,
         .set = N(0),
         .calls = {"ChooseRecordMode 1038"},
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetRecordMode(), RECORD_MODE_FILE_DURATION); }},
        {.what = "record mode 3", .var = MibVar::RecordMode, .set = N(3), .status = kBad},
        {.what = "the record mode in force while recording",
         .var = MibVar::RecordMode,
         .given = Requested,
         .set = N(2)},
        {.what = "another record mode while recording",
         .var = MibVar::RecordMode,
         .given = Requested,
         .set = N(1),
         .status = kBad},
        {.what = "the file duration",
         .var = MibVar::FileDuration,
         .given = [](FakeWindow& w) { w.values.fileDurationSec = 30; },
         .answer = N(30)},
        {.what = "a file duration",
         .var = MibVar::FileDuration,
         .given = [](FakeWindow& w) { w.store.SetRecordMode(RECORD_MODE_FILE_SIZE); },
         .set = N(120),
         .calls = {"SetFileDuration 120", "OnRecordMode 1039"},
         .profile = {{"Max Time", 120}}},
        {.what = "a duration of 0", .var = MibVar::FileDuration, .set = N(0), .status = kBad},
        {.what = "a duration that ends the running file within 5 s",
         .var = MibVar::FileDuration,
         .given = RecordingFile(RECORD_MODE_FILE_DURATION),
         .set = N(104),
         .status = kBad},
        {.what = "a duration that leaves the running file 5 s",
         .var = MibVar::FileDuration,
         .given = RecordingFile(RECORD_MODE_FILE_DURATION),
         .set = N(105),
         .calls = {"SetFileDuration 105", "OnRecordMode 1038"}},
        {.what = "a duration while recording in a mode whose duration edit is disabled",
         .var = MibVar::FileDuration,
         .given = RecordingFile(RECORD_MODE_FILE_SIZE),
         .set = N(3600),
         .status = kBad},
        {.what = "the duration in force while recording Manual",
         .var = MibVar::FileDuration,
         .given = All({Requested, [](FakeWindow& w) { w.values.fileDurationSec = 30; }}),
         .set = N(30)},
        {.what = "the file size",
         .var = MibVar::FileSizeMb,
         .given = [](FakeWindow& w) { w.values.maxSizeMb = 10; },
         .answer = N(10)},
        {.what = "a file size",
         .var = MibVar::FileSizeMb,
         .set = N(25),
         .calls = {"SetMaxSizeMb 25", "OnRecordMode 1040"},
         .profile = {{"Max Size", 25}}},
        {.what = "a size of 0", .var = MibVar::FileSizeMb, .set = N(0), .status = kBad},
        {.what = "a size below the start's while recording",
         .var = MibVar::FileSizeMb,
         .given = RecordingFile(RECORD_MODE_FILE_SIZE),
         .set = N(19),
         .status = kBad},
        {.what = "a size within 5 MB of the running file",
         .var = MibVar::FileSizeMb,
         .given = RecordingFile(RECORD_MODE_FILE_SIZE),
         .set = N(22),
         .status = kBad},
        {.what = "a size 5 MB above the running file",
         .var = MibVar::FileSizeMb,
         .given = RecordingFile(RECORD_MODE_FILE_SIZE),
         .set = N(23),
         .calls = {"SetMaxSizeMb 23", "OnRecordMode 1039"}},
        {.what = "a size while recording Manual, where the size edit is disabled",
         .var = MibVar::FileSizeMb,
         .given = Requested,
         .set = N(1000),
         .status = kBad},
        {.what = "the record option",
         .var = MibVar::RecordOption,
         .given = [](FakeWindow& w) { w.store.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES); },
         .answer = N(1)},
        {.what = "a record option, then the adapter again",
         .var = MibVar::RecordOption,
         .set = N(1),
         .calls = {"ChooseRecordOption 1042", "OnSelchangeAdapter"}},
        {.what = "an unknown record option changes none and is taken",
         .var = MibVar::RecordOption,
         .set = N(7),
         .calls = {"OnSelchangeAdapter"}},
        {.what = "another record option while recording",
         .var = MibVar::RecordOption,
         .given = Requested,
         .set = N(1),
         .status = kBad},
        {.what = "the loop file",
         .var = MibVar::LoopFile,
         .given = [](FakeWindow& w) { w.store.SetLoopFile(true); },
         .answer = N(1)},
        {.what = "any value but 0 loops the file",
         .var = MibVar::LoopFile,
         .set = N(5),
         .calls = {"ShowLoopFile 1", "OnRecordMode 1040"},
         .profile = {{"Loop File activated", 1}},
         .then = [](FakeWindow& w) { EXPECT_TRUE(w.store.GetLoopFile()); }},
        {.what = "the loop file in force while recording", .var = MibVar::LoopFile, .given = Requested, .set = N(0)},
        {.what = "a loop file switched on while recording",
         .var = MibVar::LoopFile,
         .given = Requested,
         .set = N(5),
         .status = kBad},
        {.what = "the file count",
         .var = MibVar::MaxFiles,
         .given = [](FakeWindow& w) { w.store.SetMaxFiles(7); },
         .answer = N(7)},
        {.what = "a file count",
         .var = MibVar::MaxFiles,
         .set = N(4),
         .calls = {"ShowMaxFiles 4", "OnRecordMode 1040"},
         .profile = {{"Maximum Number of files", 4}},
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetMaxFiles(), 4); }},
        {.what = "a negative file count", .var = MibVar::MaxFiles, .set = N(-1), .status = kBad},
        {.what = "the file count in force while recording", .var = MibVar::MaxFiles, .given = Requested, .set = N(3)},
        {.what = "another file count while recording",
         .var = MibVar::MaxFiles,
         .given = Requested,
         .set = N(4),
         .status = kBad},
        {.what = "deletion by count",
         .var = MibVar::AutoErase,
         .given = [](FakeWindow& w) { w.store.SetDeletionMethod(DELETION_BY_COUNT); },
         .answer = N(1)},
        {.what = "deletion by age",
         .var = MibVar::AutoErase,
         .given = [](FakeWindow& w) { w.store.SetDeletionMethod(DELETION_BY_AGE); },
         .answer = N(2)},
        {.what = "no deletion", .var = MibVar::AutoErase, .answer = N(0)},
        {.what = "no deletion chosen",
         .var = MibVar::AutoErase,
         .set = N(0),
         .calls = {"ClearEraseChecks", "SetDeletionMethod 1045"}},
        {.what = "deletion by count chosen",
         .var = MibVar::AutoErase,
         .set = N(1),
         .calls = {"SetDeletionMethod 1044", "CheckEraseByCount"}},
        {.what = "deletion by age chosen",
         .var = MibVar::AutoErase,
         .set = N(2),
         .calls = {"SetDeletionMethod 1043", "CheckEraseByAge"}},
        {.what = "deletion rule 3", .var = MibVar::AutoErase, .set = N(3), .status = kBad},
        {.what = "the deletion in force while recording", .var = MibVar::AutoErase, .given = Requested, .set = N(2)},
        {.what = "another deletion while recording",
         .var = MibVar::AutoErase,
         .given = Requested,
         .set = N(0),
         .status = kBad},
        {.what = "the age limit",
         .var = MibVar::EraseAgeHours,
         .given = [](FakeWindow& w) { w.store.SetEraseAgeHours(48); },
         .answer = N(48)},
        {.what = "an age limit, with the deletion method in force",
         .var = MibVar::EraseAgeHours,
         .given = [](FakeWindow& w) { w.store.SetDeletionMethod(DELETION_BY_AGE); },
         .set = N(5),
         .calls = {"ShowEraseAgeHours 5", "SetDeletionMethod 1043"},
         .profile = {{"Old Files deletion condition (in hours)", 5}},
         .then = [](FakeWindow& w) { EXPECT_EQ(w.store.GetEraseAgeHours(), 5); }},
        {.what = "an age of 0", .var = MibVar::EraseAgeHours, .set = N(0), .status = kBad},
        {.what = "the age in force while recording", .var = MibVar::EraseAgeHours, .given = Requested, .set = N(24)},
        {.what = "another age while recording",
         .var = MibVar::EraseAgeHours,
         .given = Requested,
         .set = N(25),
         .status = kBad},
        {.what = "the free space, checked as the timer checks it",
         .var = MibVar::DiskFreeMb,
         .given = [](FakeWindow& w) { w.diskFreeMb = 4096; },
         .answer = N(4096),
         .calls = {"CheckDiskSpace"}},
        {.what = "the used space",
         .var = MibVar::DiskUsedMb,
         .given = [](FakeWindow& w) { w.values.usedSpaceMb = 300; },
         .answer = N(300)},
        {.what = "the running file's size",
         .var = MibVar::FileSizeNowMb,
         .given = [](FakeWindow& w) { w.values.fileSizeMb = 18; },
         .answer = N(18)},
        {.what = "the file's recorded time",
         .var = MibVar::FileRecordedTime,
         .given = [](FakeWindow& w) { w.values.fileRunTimeText = "00:01:40"; },
         .answer = T("00:01:40")},

        // The schedules.
        {.what = "a stored entry in comma form",
         .var = MibVar::ScheduleEntry,
         .index = 5,
         .given = [](FakeWindow&) { Schedules({5}); },
         .answer = T(kCommaForm)},
        {.what = "an empty entry", .var = MibVar::ScheduleEntry, .index = 5, .answer = T("")},
        {.what = "an entry in comma form is stored with the run flag 0, and counted",
         .var = MibVar::ScheduleEntry,
         .index = 5,
         .set = T("5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/data/take\""),
         .then =
             [](FakeWindow&) {
                 // The text sent had its path in quotes and no run flag. What is stored has the
                 // quotes removed, bars for commas and a closing 0.
                 EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), kStored);
                 // The profile was empty before the SET, so the new entry is the only one to
                 // count.
                 EXPECT_EQ(ReadScheduleCounter(), 1);
             }},
        {.what = "an empty text removes the entry",
         .var = MibVar::ScheduleEntry,
         .index = 2,
         .given =
             [](FakeWindow&) {
                 // Two entries, so that the removal of one can be told from a removal of both.
                 Schedules({2, 3});
             },
         .set = T(""),
         .then =
             [](FakeWindow&) {
                 // A removed entry reads as an empty text, the same as one that was never written.
                 EXPECT_EQ(ProfileSection::ReadScheduleEntry(2), "");
                 // Entry 3 is left, so the counter must say 1: it has to be brought up to date
                 // when an entry goes, not just when one is added.
                 EXPECT_EQ(ReadScheduleCounter(), 1);
             }},
        {.what = "an unsound entry",
         .var = MibVar::ScheduleEntry,
         .index = 5,
         .set = T("5,1148"),
         .status = kBad,
         .then = [](FakeWindow&) { EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), ""); }},
        {.what = "an entry whose comma form a GET gives back whole",
         .var = MibVar::ScheduleEntry,
         .index = 5,
         .set = T(ScheduleWithPath(kMibMaxText - 2))},
        {.what = "an entry whose comma form a GET would cut",
         .var = MibVar::ScheduleEntry,
         .index = 5,
         .set = T(ScheduleWithPath(kMibMaxText - 1)),
         .status = kBad,
         .then = [](FakeWindow&) { EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), ""); }},
        {.what = "an entry stored while recording",
         .var = MibVar::ScheduleEntry,
         .index = 5,
         .given = Requested,
         .set = T(kCommaForm),
         .then = [](FakeWindow&) { EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), kStored); }},
        {.what = "the list of entries",
         .var = MibVar::ScheduleList,
         .given =
             [](FakeWindow&) {
                 // A gap at entry 2 shows that the list goes by entry number and does not close
                 // up.
                 Schedules({1, 3});
             },
         .answer = T(ListWith({1, 3}))},
        {.what = "the first free entry",
         .var = MibVar::ScheduleFreeIndex,
         .given =
             [](FakeWindow&) {
                 // The first three are taken without a gap, so the answer is the next number, 4.
                 Schedules({1, 2, 3});
             },
         .answer = N(4)},
        {.what = "no free entry",
         .var = MibVar::ScheduleFreeIndex,
         .given =
             [](FakeWindow&) {
                 // With every entry taken the answer is 101, a number past the last entry; a
                 // manager has to recognise it as "none free".
                 for (int n = 1; n <= kMibScheduleEntries; ++n)
                     Schedules({n});
             },
         .answer = N(101)},

        // The PID filter.
        {.what = "filtering on",
         .var = MibVar::PidFilterActive,
         .given = [](FakeWindow& w) { w.store.SetPidFilterActive(true); },
         .answer = N(1)},
        {.what = "filtering switched on by its button",
         .var = MibVar::PidFilterActive,
         .set = N(1),
         .calls = {"OnPidFilterButton"},
         .profile = {{"PID Filter Activated", 1}}},
        {.what = "filtering switched on while recording",
         .var = MibVar::PidFilterActive,
         .given = Requested,
         .set = N(1),
         .calls = {"OnPidFilterButton"},
         .profile = {{"PID Filter Activated", 1}}},
        {.what = "filtering already on",
         .var = MibVar::PidFilterActive,
         .given = [](FakeWindow& w) { w.store.SetPidFilterActive(true); },
         .set = N(1),
         .profile = {{"PID Filter Activated", 1}}},
        {.what = "a refused value still writes the flag in force",
         .var = MibVar::PidFilterActive,
         .given = [](FakeWindow& w) { w.store.SetPidFilterActive(true); },
         .set = N(2),
         .status = kBad,
         .profile = {{"PID Filter Activated", 1}}},
        {.what = "a positive filter",
         .var = MibVar::PidFilterPositive,
         .given = [](FakeWindow& w) { w.store.SetPidFilterPositive(true); },
         .answer = N(1)},
        {.what = "a positive filter set",
         .var = MibVar::PidFilterPositive,
         .set = N(1),
         .profile = {{"PID Filter Positive", 1}},
         .then = [](FakeWindow& w) { EXPECT_TRUE(w.store.GetPidFilterPositive()); }},
        {.what = "filter kind 2", .var = MibVar::PidFilterPositive, .set = N(2), .status = kBad},
        {.what = "the expression",
         .var = MibVar::PidFilterExpression,
         .given = [](FakeWindow& w) { w.store.SetPidFilterString("100-200"); },
         .answer = T("100-200")},
        {.what = "an expression, parsed by the worker",
         .var = MibVar::PidFilterExpression,
         .set = T("100-200 300"),
         .calls = {"OnRecordOption 1041", "ParsePidFilter"},
         .then =
             [](FakeWindow& w) {
                 // The text is kept as sent, blank included, not in some parsed form.
                 EXPECT_EQ(w.store.GetPidFilterString(), "100-200 300");
                 // The same text must also be in the profile. It is compared here because the
                 // profile member of a row holds integers only.
                 EXPECT_EQ(ProfileSection::ReadString("PID Filter String"), "100-200 300");
             }},
        {.what = "an empty expression switches filtering off",
         .var = MibVar::PidFilterExpression,
         .given = [](FakeWindow& w) { w.store.SetPidFilterActive(true); },
         .set = T(""),
         .calls = {"OnRecordOption 1041", "ParsePidFilter", "OnPidFilterButton"}},
        {.what = "an expression the parser refuses never reaches the worker",
         .var = MibVar::PidFilterExpression,
         .set = T("100--200"),
         .status = kBad},
        {.what = "an expression with stray characters",
         .var = MibVar::PidFilterExpression,
         .set = T("1x"),
         .status = kBad},
        {.what = "an expression a GET gives back whole",
         .var = MibVar::PidFilterExpression,
         .set = T(std::string(kMibMaxText - 3, '0') + "100"),
         .calls = {"OnRecordOption 1041", "ParsePidFilter"}},
        {.what = "an expression a GET would cut",
         .var = MibVar::PidFilterExpression,
         .set = T(std::string(kMibMaxText - 2, '0') + "100"),
         .status = kBad},
        {.what = "an expression set while recording",
         .var = MibVar::PidFilterExpression,
         .given = Requested,
         .set = T("100"),
         .calls = {"OnRecordOption 1041", "ParsePidFilter"}},
        {.what = "NULL packets dropped",
         .var = MibVar::PidFilterDropNull,
         .given = [](FakeWindow& w) { w.store.SetPidFilterDropNull(true); },
         .answer = N(1)},
        {.what = "NULL dropping set",
         .var = MibVar::PidFilterDropNull,
         .set = N(1),
         .profile = {{"PID Filter Dropping Activated", 1}},
         .then = [](FakeWindow& w) { EXPECT_TRUE(w.store.GetPidFilterDropNull()); }},
        {.what = "NULL dropping 2", .var = MibVar::PidFilterDropNull, .set = N(2), .status = kBad},

        // The control group.
        {.what = "starting counts as recording",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.state = APP_STARTING; },
         .answer = N(1)},
        {.what = "recording",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.state = APP_RECORDING; },
         .answer = N(1)},
        {.what = "stopping counts as not recording",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.state = APP_STOPPING; },
         .answer = N(0)},
        {.what = "a recording started", .var = MibVar::Recording, .set = N(1), .calls = {"StartRecording"}},
        {.what = "a start the window refuses",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.refuses = true; },
         .set = N(1),
         .status = kGenErr,
         .calls = {"StartRecording"},
         .byOutcome = true},
        {.what = "a recording under way goes on",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.state = APP_RECORDING; },
         .set = N(1)},
        {.what = "a start under way goes on",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.state = APP_STARTING; },
         .set = N(1)},
        {.what = "a recording stopped",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.state = APP_RECORDING; },
         .set = N(0),
         .calls = {"OnStop"}},
        {.what = "a stop under way is not stopped again",
         .var = MibVar::Recording,
         .given = [](FakeWindow& w) { w.state = APP_STOPPING; },
         .set = N(0)},
        {.what = "recording 2", .var = MibVar::Recording, .set = N(2), .status = kBad},
        {.what = "schedule mode",
         .var = MibVar::ScheduleMode,
         .given = [](FakeWindow& w) { w.values.scheduleMode = true; },
         .answer = N(1)},
        {.what = "schedule mode switched by its button",
         .var = MibVar::ScheduleMode,
         .set = N(1),
         .calls = {"OnScheduleButton"}},
        {.what = "schedule mode switched on while recording",
         .var = MibVar::ScheduleMode,
         .given = Requested,
         .set = N(1),
         .calls = {"OnScheduleButton"}},
        {.what = "schedule mode already on",
         .var = MibVar::ScheduleMode,
         .given = [](FakeWindow& w) { w.values.scheduleMode = true; },
         .set = N(1)},
        {.what = "schedule mode 2", .var = MibVar::ScheduleMode, .set = N(2), .status = kBad},
        {.what = "remote control",
         .var = MibVar::RemoteControl,
         .given = [](FakeWindow& w) { w.values.remoteControl = true; },
         .answer = N(1)},
        {.what = "remote control switched off by its button",
         .var = MibVar::RemoteControl,
         .given = [](FakeWindow& w) { w.values.remoteControl = true; },
         .set = N(0),
         .calls = {"OnRemoteControlButton"}},
        {.what = "remote control already off", .var = MibVar::RemoteControl, .set = N(0)},
        {.what = "remote control 2", .var = MibVar::RemoteControl, .set = N(2), .status = kBad},
        {.what = "the task's run time",
         .var = MibVar::TotalRunTime,
         .given = [](FakeWindow& w) { w.values.taskRunTimeText = "01:00:00"; },
         .answer = T("01:00:00")},
        {.what = "the option information", .var = MibVar::OptionInfo, .answer = T("No Option available yet")},
        {.what = "the version", .var = MibVar::VersionInfo, .answer = T("Version 2.38.24 Build 385")},
    };
    return rows;
}

// Runs each row as a real GET or SET and compares the answer, the calls and what was stored.
// Afterwards it goes through the MIB table to make sure that the rows leave no variable out.
// EXPECT is used throughout, so one failing row does not hide the ones behind it.
TEST(WindowMib, EachVariableReadsAndSetsTheWindowsStateAsTheControlsDo)
{
    // Collect the variables that some row has read or set, for the coverage check at the end.
    std::set<MibVar> read, set;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        (row.set ? set : read).insert(row.var);
        // A new profile for each row, set up before the given, which may write schedules to it. It
        // goes away at the end of the iteration, so nothing a row writes is seen by the next.
        ScopedMemoryProfile profile;
        FakeWindow window;
        if (row.given)
            row.given(window);
        // Built after the given has run, so it meets the window in the state the row describes.
        WindowMib mib(window);
        // The IP variables answer from the record taken at this call. It has to come after the
        // given: called earlier, the IP rows would read the record as it was before StoredIp.
        mib.EnterIpGroup();
        if (row.set) {
            // The false asks for the SET to be carried out; the test below passes true to have it
            // checked only.
            EXPECT_EQ(mib.Set(row.var, row.index, *row.set, false, {}), row.status);
        } else {
            const MibValue got = mib.Get(row.var, row.index);
            // Number and text are both compared, whichever of them the variable uses, so the
            // unused one has to stay 0 or empty.
            EXPECT_EQ(got.number, row.answer.number);
            EXPECT_EQ(got.text, row.answer.text);
        }
        // Compared for a GET as well: reading a variable must not run an operation unless the row
        // lists it.
        EXPECT_EQ(window.calls, row.calls);
        // The default of -1 marks a name that was not written; the rows expect no negative value,
        // so a missing write cannot pass for a stored one.
        for (const auto& [name, value] : row.profile)
            EXPECT_EQ(ProfileSection::ReadIntDefault(name, -1), value) << name;
        if (row.then)
            row.then(window);
    }
    // Ties the rows to the table: a variable added to PrivateMibTable without a GET row fails here
    // and is reported by name.
    for (const MibVariable& v : PrivateMibTable()) {
        EXPECT_TRUE(read.count(v.var)) << v.name << " is never read";
        // A variable that can be written needs a SET row too. For the others it is optional; the
        // adapter information has one to show that a SET is refused.
        if (v.access == SNMP_ACCESS_READWRITE) {
            EXPECT_TRUE(set.count(v.var)) << v.name << " is never set";
        }
    }
}

// What a manager can read of the window: every variable but the free
// space, which checks the disk.
std::vector<MibValue> Readable(FakeWindow& w)
{
    // A reader of its own, so that no state is shared with the WindowMib under test.
    WindowMib reader(w);
    // Takes the IP record afresh at each call. A reader that kept an earlier record would miss a
    // change a check had made to it.
    reader.EnterIpGroup();
    std::vector<MibValue> values;
    // Goes by the order of the table, so two results can be compared position by position.
    for (const MibVariable& v : PrivateMibTable())
        if (v.var != MibVar::DiskFreeMb && v.var != MibVar::ScheduleEntry) // the list holds every entry
            values.push_back(reader.Get(v.var, 0));
    // Index 0 will do, since the one variable that needs an entry number has been left out.
    return values;
}

// A SET check answers what the SET answers (where the rules decide it) and
// leaves the window, its store and the profile as they were.
TEST(WindowMib, ACheckAnswersWhatTheSetWouldAndChangesNothing)
{
    for (const Row& row : Rows()) {
        // A GET row has nothing to check.
        if (!row.set)
            continue;
        SCOPED_TRACE(row.what);
        ScopedMemoryProfile profile;
        FakeWindow window;
        if (row.given)
            row.given(window);
        // Taken first on purpose, because reading is not free of effects: in SDI mode a GET of the
        // capture method stores the choice of the combo box. After this pass the store has
        // settled, and a difference found later is owed to the check.
        const std::vector<MibValue> before = Readable(window);
        // The snapshot is a copy to compare against. The cast to a reference throws std::bad_cast
        // if the profile in force is not a memory one, rather than letting the test run on.
        const ProfileData stored = dynamic_cast<MemoryProfileStore&>(profile.store()).Snapshot();
        // Drops whatever the given and the first reading have logged, so that the list shows the
        // calls of the check alone.
        window.calls.clear();
        WindowMib mib(window);
        mib.EnterIpGroup();
        // The true asks for a check. Rows whose refusal comes from the window expect kOk, since
        // refuses can show only when the operation is carried out; the others must get the same
        // answer as the SET.
        EXPECT_EQ(mib.Set(row.var, row.index, *row.set, true, {}), row.byOutcome ? kOk : row.status);
        // Holds for the accepted values as well: whatever calls the row lists for the SET, the
        // check runs none of them.
        EXPECT_EQ(window.calls, std::vector<std::string>{});
        // No record may have reached the receiver, not even one that would have been accepted.
        EXPECT_FALSE(window.applied);
        // The whole profile is compared, not just the names a row lists. This matters for the
        // filter flag, which a real SET writes even when it refuses the value; a check must leave
        // that out too.
        EXPECT_TRUE(dynamic_cast<MemoryProfileStore&>(profile.store()).Snapshot() == stored);
        // Read again through the variables, which brings any change to the store into view that
        // the calls and the profile would not show.
        const std::vector<MibValue> after = Readable(window);
        // An ASSERT, because the loop below uses one index for both vectors.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            // The position is printed with a mismatch; it counts the table's variables without the
            // two that Readable leaves out.
            EXPECT_EQ(after[i].number, before[i].number) << i;
            EXPECT_EQ(after[i].text, before[i].text) << i;
        }
    }
}

} // namespace
