#pragma once
// The recorder's own variables under 1.3.6.1.4.1.47251.<id>.<instance>: the
// table in walk order, the visiting rule that finds the variable a GET,
// GETNEXT or SET names, and the value encoding. What a variable reads and
// what a SET does belongs to the MibTarget (WindowMib, over the main window).
#include "twsnmp/SnmpProtocol.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class MibVar {
    AdapterList,
    AdapterIndex,
    AdapterInfo,
    TsSignal,
    TsSync,
    TsPacketSize,
    TsRate,
    SdiMode,
    SdiReserved,
    SdiCaptureMethod,
    SdiReserved2,
    SdiSignal,
    SdiLock,
    SdiVideoLines,
    SdiRate,
    IpProtocol,
    IpAddress,
    IpPort,
    IpFecMode,
    IpSourceFilterAddress,
    IpSourceFilterPort,
    RecordFile,
    RecordMode,
    FileDuration,
    FileSizeMb,
    RecordOption,
    LoopFile,
    MaxFiles,
    AutoErase,
    EraseAgeHours,
    DiskFreeMb,
    DiskUsedMb,
    FileSizeNowMb,
    FileRecordedTime,
    ScheduleEntry, // the column 2.3.1.n, n = 1..100
    ScheduleList,
    ScheduleFreeIndex,
    PidFilterActive,
    PidFilterPositive,
    PidFilterExpression,
    PidFilterDropNull,
    Recording,
    ScheduleMode,
    RemoteControl,
    TotalRunTime,
    OptionInfo,
    VersionInfo,
};

struct MibVariable {
    MibVar var;
    const char* name;               // mibAdapterList, ...
    std::vector<std::uint8_t> path; // below id.instance, without a trailing 0
    std::uint8_t asnType;           // SNMP_ASN_INTEGER or SNMP_ASN_OCTETSTRING
    std::uint8_t access;            // SNMP_ACCESS_READONLY or SNMP_ACCESS_READWRITE
};

// Every variable in walk order (2.1.1.1 first, 2.7 last).
const std::vector<MibVariable>& PrivateMibTable();

constexpr int kMibScheduleEntries = 100;
constexpr std::size_t kMibMaxText = SNMP_MAX_PROGRAM_TEXT; // longer answers are cut

// Whether a GET gives the text back whole (it ends a text at its first 0
// byte): a SET refuses what it could not.
constexpr bool MibTextAnsweredWhole(std::string_view text)
{
    return text.size() <= kMibMaxText && text.find('\0') == std::string_view::npos;
}

struct MibValue {
    std::int32_t number = 0; // INTEGER variables
    std::string text;        // OCTET STRING variables, UTF-8
};

// One binding of a SET.
struct MibBinding {
    MibVar var;
    int index;
    MibValue value;
};

// The bindings that the checks of each SET in progress accepted, by the
// SET's number, in their order; the last few SETs only.
class MibSetChecks {
public:
    std::vector<MibBinding>& Accepted(std::uint64_t setNumber);
    void Forget(std::uint64_t setNumber);

private:
    static constexpr std::size_t kKept = 8;
    std::vector<std::pair<std::uint64_t, std::vector<MibBinding>>> sets; // the newest last
};

// The recorder's side of the variables. index is the schedule entry (1 to
// 100) for MibVar::ScheduleEntry and 0 otherwise. Set gets values of the
// variable's own type only and answers SNMP_ST_OK, SNMP_ST_BADVALUE or
// SNMP_ST_GENERR. With checkOnly it changes nothing and answers what the
// SET would after the earlier bindings of the same SET (an operation that
// fails only when carried out cannot show).
class MibTarget {
public:
    virtual ~MibTarget() = default;
    virtual MibValue Get(MibVar var, int index) = 0;
    virtual std::uint8_t Set(MibVar var, int index, const MibValue& value, bool checkOnly,
                             std::span<const MibBinding> earlier) = 0;
    // A request reached the IP group (2.1.4): its variables read a working
    // copy of the stored IP reception record made now.
    virtual void EnterIpGroup() {}
};

// Decides for one visited variable whether it answers the request. suffix
// is the variable's id, instance and path ended by 0, depth the number of
// its bytes. Returns the request type when the variable answers it (found
// set, the walk ended, the response named and typed, status OK), else 0
// (a GETNEXT starts its walk here; a SET on a read-only variable or with
// the wrong type leaves readOnly or badValue in the response).
int MatchMibVariable(bool& found, bool& walk, std::span<const std::uint8_t> suffix, std::uint8_t access,
                     std::uint8_t asnType, std::size_t depth, const SnmpLinkRecord& request, SnmpLinkRecord& response);

// The response to one request record (GET, GETNEXT, SET or SET check),
// answered through the target. A GETNEXT past the last variable answers
// status OK with the bare id and instance, which ends a manager's walk. A
// SET check is answered as its SET would be after the bindings that checks
// of the same SET number accepted before (kept in checks), and changes
// nothing: the agent checks every binding of a SET before it sends any.
SnmpLinkRecord AnswerMibRequest(const SnmpLinkRecord& request, MibTarget& target, MibSetChecks& checks);
