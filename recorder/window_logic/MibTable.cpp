/*
 * Answers one SNMP request record from a fixed table of variables, reading and setting their
 * values through a MibTarget. AnswerMibRequest goes through the table in order, MatchMibVariable
 * decides whether the variable at hand answers, and Carry then moves the value. A GETNEXT is a
 * walk: the named variable only switches the walk flag on, and the next one visited answers, so
 * the table has to stay in ascending path order. SET checks with the same set number share the
 * values accepted so far, kept in MibSetChecks until the real SET arrives.
 */
#include "window_logic/MibTable.h"

#include "snmp_link/Utf8Cut.h"
#include "twsnmp/SnmpRecord.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint8_t I = SNMP_ASN_INTEGER;
constexpr std::uint8_t S = SNMP_ASN_OCTETSTRING;
constexpr std::uint8_t RO = SNMP_ACCESS_READONLY;
constexpr std::uint8_t RW = SNMP_ACCESS_READWRITE;
// The first two suffix bytes are the id and the instance; the path gets what is left.
constexpr std::size_t kPathBytes = SNMP_SUFFIX_BYTES - 2;

using Path = std::array<std::uint8_t, kPathBytes + 2>; // always ends in 0 bytes

// A SET check follows every rule of the SET it stands for.
bool IsSetKind(std::uint8_t type) { return type == SNMP_REC_SET || type == SNMP_REC_SET_CHECK; }

// The size test comes first because short paths such as 2.6 have no third number to read. The
// leading 2 goes untested, as each path in the table starts with it.
bool IsIpGroup(const MibVariable& v) { return v.path.size() == 4 && v.path[1] == 1 && v.path[2] == 4; }

// The table's type, not the request's, decides which field of the value is sent.
void PutValue(SnmpLinkRecord& response, const MibVariable& v, const MibValue& value)
{
    if (v.asnType == SNMP_ASN_INTEGER) {
        SnmpRecord::SetInteger(response, value.number);
    } else {
        // Texts are UTF-8: a cut never splits a character.
        SnmpRecord::SetText(response, CutUtf8(value.text, kMibMaxText));
    }
    response.access = v.access;
}

// Fills only the field that fits the request's type; the other keeps its default. Carry calls this
// after MatchMibVariable has made sure that the type is the variable's own.
MibValue RequestValue(const SnmpLinkRecord& request)
{
    MibValue value;
    if (request.asnType == SNMP_ASN_INTEGER) {
        value.number = SnmpRecord::Integer(request);
    } else {
        // The length is taken from the record, so it is capped before the bytes are read. The text
        // needs no closing 0.
        const std::size_t n = std::min<std::size_t>(request.valueLength, SNMP_MAX_SET_TEXT);
        value.text.assign(reinterpret_cast<const char*>(request.value), n);
    }
    return value;
}

// id, instance, path and the closing 0.
std::vector<std::uint8_t> SuffixOf(const SnmpLinkRecord& request, const MibVariable& v, int index)
{
    // Entry 5 of the schedule column gives id, instance, 2, 3, 1, 5, 0. With index 0 the index
    // byte is left out, so the path is followed directly by the closing 0.
    std::vector<std::uint8_t> suffix;
    suffix.reserve(v.path.size() + 4);
    suffix.push_back(request.oidSuffix[0]);
    suffix.push_back(request.oidSuffix[1]);
    for (std::uint8_t id : v.path)
        suffix.push_back(id);
    if (index > 0)
        suffix.push_back(static_cast<std::uint8_t>(index));
    suffix.push_back(0);
    return suffix;
}

void Carry(const SnmpLinkRecord& request, SnmpLinkRecord& response, const MibVariable& v, int index, int answered,
           MibTarget& target, MibSetChecks& checks)
{
    // When answered is 0 nothing happens here, and the response keeps the status that
    // MatchMibVariable gave it.
    if (answered == SNMP_REC_GET || answered == SNMP_REC_GETNEXT) {
        PutValue(response, v, target.Get(v.var, index));
    } else if (IsSetKind(static_cast<std::uint8_t>(answered))) {
        // The response carries the value that was set.
        std::memcpy(response.value, request.value, sizeof response.value);
        response.valueLength = request.valueLength;
        MibBinding binding{v.var, index, RequestValue(request)};
        if (answered == SNMP_REC_SET) {
            // The first real SET of a set number ends its checks. For the further variables of the
            // same SET, Forget finds nothing to remove.
            if (request.setNumber != 0)
                checks.Forget(request.setNumber);
            response.status = target.Set(v.var, index, binding.value, false, {});
        } else if (request.setNumber == 0) {
            // A check of its own.
            response.status = target.Set(v.var, index, binding.value, true, {});
        } else {
            // This reference points into the checks' own list, so no set may be added or erased
            // before the push_back below.
            std::vector<MibBinding>& accepted = checks.Accepted(request.setNumber);
            // The value is judged together with those accepted before it in the same SET. It joins
            // them only if accepted itself, so a refused value has no influence on later checks.
            response.status = target.Set(v.var, index, binding.value, true, accepted);
            if (response.status == SNMP_ST_OK)
                accepted.push_back(std::move(binding));
        }
    }
}

// The schedule column 2.3.1.n: GET and SET of entry 1 to 100; a GETNEXT
// goes from entry n to n + 1 and from entry 100 (or past it) on to the next
// variable.
void VisitScheduleColumn(bool& found, bool& walk, const Path& path, const SnmpLinkRecord& request,
                         SnmpLinkRecord& response, const MibVariable& v, MibTarget& target, MibSetChecks& checks)
{
    const std::uint8_t type = request.recType;
    // Stays 1 when the walk arrives from an earlier variable: the column then answers with its
    // first entry.
    int index = 1;
    if (!walk) {
        // The number behind 2.3.1, or 0 for the bare column name, from which a GETNEXT goes to
        // entry 1.
        const int n = path[3];
        if (type == SNMP_REC_GETNEXT) {
            if (n >= kMibScheduleEntries) {
                // From entry 100 on, the walk goes on at the next variable.
                walk = true;
                return;
            }
            index = n + 1;
            walk = true;
        } else {
            // An entry out of range or a longer name leaves the response as AnswerMibRequest
            // prepared it, with "no such name".
            if (n < 1 || n > kMibScheduleEntries || path[4] != 0)
                return;
            index = n;
        }
    }
    const std::vector<std::uint8_t> suffix = SuffixOf(request, v, index);
    const int answered =
        MatchMibVariable(found, walk, suffix, v.access, v.asnType, suffix.size() - 1, request, response);
    Carry(request, response, v, index, answered, target, checks);
}

} // namespace

// Two orders have to hold when a row is added. Paths ascend number by number (2.2.9 before
// 2.2.10), as GETNEXT relies on it, and rows follow the MibVar values, as MibSetNamesValueInForce
// uses the variable as an index.
const std::vector<MibVariable>& PrivateMibTable()
{
    static const std::vector<MibVariable> table{
        {MibVar::AdapterList, "mibAdapterList", {2, 1, 1, 1}, S, RO},
        {MibVar::AdapterIndex, "mibAdapterIndex", {2, 1, 1, 2}, I, RW},
        {MibVar::AdapterInfo, "mibAdapterInfo", {2, 1, 1, 3}, S, RO},
        {MibVar::TsSignal, "mibTsSignal", {2, 1, 2, 1}, I, RO},
        {MibVar::TsSync, "mibTsSync", {2, 1, 2, 2}, I, RO},
        {MibVar::TsPacketSize, "mibTsPacketSize", {2, 1, 2, 3}, I, RO},
        {MibVar::TsRate, "mibTsRate", {2, 1, 2, 4}, S, RO},
        {MibVar::SdiMode, "mibSdiMode", {2, 1, 3, 1}, I, RW},
        {MibVar::SdiReserved, "mibSdiReserved", {2, 1, 3, 2}, I, RW},
        {MibVar::SdiCaptureMethod, "mibSdiCaptureMethod", {2, 1, 3, 3}, I, RW},
        {MibVar::SdiReserved2, "mibSdiReserved2", {2, 1, 3, 4}, I, RW},
        {MibVar::SdiSignal, "mibSdiSignal", {2, 1, 3, 5}, I, RO},
        {MibVar::SdiLock, "mibSdiLock", {2, 1, 3, 6}, I, RO},
        {MibVar::SdiVideoLines, "mibSdiVideoLines", {2, 1, 3, 7}, I, RO},
        {MibVar::SdiRate, "mibSdiRate", {2, 1, 3, 8}, S, RO},
        {MibVar::IpProtocol, "mibIpProtocol", {2, 1, 4, 1}, I, RW},
        {MibVar::IpAddress, "mibIpAddress", {2, 1, 4, 2}, S, RW},
        {MibVar::IpPort, "mibIpPort", {2, 1, 4, 3}, I, RW},
        {MibVar::IpFecMode, "mibIpFecMode", {2, 1, 4, 4}, I, RW},
        {MibVar::IpSourceFilterAddress, "mibIpSourceFilterAddress", {2, 1, 4, 5}, S, RW},
        {MibVar::IpSourceFilterPort, "mibIpSourceFilterPort", {2, 1, 4, 6}, I, RW},
        {MibVar::RecordFile, "mibRecordFile", {2, 2, 1}, S, RW},
        {MibVar::RecordMode, "mibRecordMode", {2, 2, 2}, I, RW},
        {MibVar::FileDuration, "mibFileDuration", {2, 2, 3}, I, RW},
        {MibVar::FileSizeMb, "mibFileSizeMb", {2, 2, 4}, I, RW},
        {MibVar::RecordOption, "mibRecordOption", {2, 2, 5}, I, RW},
        {MibVar::LoopFile, "mibLoopFile", {2, 2, 6}, I, RW},
        {MibVar::MaxFiles, "mibMaxFiles", {2, 2, 7}, I, RW},
        {MibVar::AutoErase, "mibAutoErase", {2, 2, 8}, I, RW},
        {MibVar::EraseAgeHours, "mibEraseAgeHours", {2, 2, 9}, I, RW},
        {MibVar::DiskFreeMb, "mibDiskFreeMb", {2, 2, 10}, I, RO},
        {MibVar::DiskUsedMb, "mibDiskUsedMb", {2, 2, 11}, I, RO},
        {MibVar::FileSizeNowMb, "mibFileSizeNowMb", {2, 2, 12}, I, RO},
        {MibVar::FileRecordedTime, "mibFileRecordedTime", {2, 2, 13}, S, RO},
        {MibVar::ScheduleEntry, "mibScheduleEntry", {2, 3, 1}, S, RW},
        {MibVar::ScheduleList, "mibScheduleList", {2, 3, 2}, S, RO},
        {MibVar::ScheduleFreeIndex, "mibScheduleFreeIndex", {2, 3, 3}, I, RO},
        {MibVar::PidFilterActive, "mibPidFilterActive", {2, 4, 1}, I, RW},
        {MibVar::PidFilterPositive, "mibPidFilterPositive", {2, 4, 2}, I, RW},
        {MibVar::PidFilterExpression, "mibPidFilterExpression", {2, 4, 3}, S, RW},
        {MibVar::PidFilterDropNull, "mibPidFilterDropNull", {2, 4, 4}, I, RW},
        {MibVar::Recording, "mibRecording", {2, 5, 1}, I, RW},
        {MibVar::ScheduleMode, "mibScheduleMode", {2, 5, 2}, I, RW},
        {MibVar::RemoteControl, "mibRemoteControl", {2, 5, 3}, I, RW},
        {MibVar::TotalRunTime, "mibTotalRunTime", {2, 5, 4}, S, RO},
        {MibVar::OptionInfo, "mibOptionInfo", {2, 6}, S, RO},
        {MibVar::VersionInfo, "mibVersionInfo", {2, 7}, S, RO},
    };
    return table;
}

// Returns the request's type when this variable answers and 0 when it doesn't. The found and walk
// flags belong to the caller and carry the state of a GETNEXT from one variable to the next.
int MatchMibVariable(bool& found, bool& walk, std::span<const std::uint8_t> suffix, std::uint8_t access,
                     std::uint8_t asnType, std::size_t depth, const SnmpLinkRecord& request, SnmpLinkRecord& response)
{
    const std::uint8_t type = request.recType;
    // The variable named by a GETNEXT is passed over; the response is still untouched at this
    // point.
    if (type == SNMP_REC_GETNEXT && !walk) {
        walk = true;
        return 0;
    }
    std::memset(response.oidSuffix, 0, sizeof response.oidSuffix);
    // One byte less than the field is copied at most, so the cleared last byte always closes the
    // name.
    std::copy_n(suffix.begin(), std::min(suffix.size(), SNMP_SUFFIX_BYTES - 1), response.oidSuffix);
    response.asnType = asnType;
    response.access = access;
    response.valueLength = 4;
    // Access and type are tested before the end of the name, so a SET to a longer name below a
    // read-only variable is answered as read-only.
    if (IsSetKind(type) && access == SNMP_ACCESS_READONLY) {
        response.status = SNMP_ST_READONLY;
        return 0;
    }
    if (IsSetKind(type) && request.asnType != asnType) {
        response.status = SNMP_ST_BADVALUE;
        return 0;
    }
    if ((depth < SNMP_SUFFIX_BYTES && request.oidSuffix[depth] == 0) || walk) {
        found = true;
        walk = false;
        response.status = SNMP_ST_OK;
        // Each response type is the request type plus one.
        response.recType = static_cast<std::uint8_t>(type + 1);
        return type;
    }
    response.status = SNMP_ST_NOSUCHNAME;
    return 0;
}

// Finds the values accepted under a set number or starts an empty list for it. At kKept sets the
// one started first is dropped, so checks whose SET never came cannot pile up. The reference holds
// only until the sets change.
std::vector<MibBinding>& MibSetChecks::Accepted(std::uint64_t setNumber)
{
    for (auto& [number, bindings] : sets)
        if (number == setNumber)
            return bindings;
    if (sets.size() >= kKept)
        sets.erase(sets.begin());
    return sets.emplace_back(setNumber, std::vector<MibBinding>{}).second;
}

void MibSetChecks::Forget(std::uint64_t setNumber)
{
    std::erase_if(sets, [&](const auto& set) { return set.first == setNumber; });
}

SnmpLinkRecord AnswerMibRequest(const SnmpLinkRecord& request, MibTarget& target, MibSetChecks& checks)
{
    // Starting as a copy marked "no such name", the response can be returned as it stands wherever
    // no variable fits.
    SnmpLinkRecord response = request;
    response.status = SNMP_ST_NOSUCHNAME;
    const std::uint8_t type = request.recType;
    if (type != SNMP_REC_GET && type != SNMP_REC_GETNEXT && !IsSetKind(type))
        return response;

    // Filled with zeros, so comparing a short name with a longer table path, or reading its fourth
    // and fifth numbers, stays within the array.
    Path path{};
    const std::size_t suffixLength = SnmpRecord::SuffixLength(request);
    if (suffixLength > 2)
        std::copy(request.oidSuffix + 2, request.oidSuffix + suffixLength, path.begin());
    const std::size_t pathLength = suffixLength > 2 ? suffixLength - 2 : 0;

    bool found = false;
    bool walk = false;
    if (path[0] != 2) {
        // Below the recorder's subtree a GETNEXT starts at its first variable.
        if (type == SNMP_REC_GETNEXT && path[0] <= 1)
            walk = true;
        else
            return response;
    }

    bool ipEntered = false;
    for (const MibVariable& v : PrivateMibTable()) {
        if (found)
            break;
        const std::size_t depth = v.path.size();
        if (!walk) {
            // A GETNEXT goes on at the first variable after its name, also
            // from a name between variables: a group's name or a gap in it.
            const bool after =
                std::lexicographical_compare(path.begin(), path.begin() + pathLength, v.path.begin(), v.path.end());
            if (type == SNMP_REC_GETNEXT && after)
                walk = true;
            else if (!std::equal(v.path.begin(), v.path.end(), path.begin()))
                continue;
        }
        if (IsIpGroup(v) && !ipEntered) {
            target.EnterIpGroup();
            ipEntered = true;
        }
        if (v.var == MibVar::ScheduleEntry) {
            VisitScheduleColumn(found, walk, path, request, response, v, target, checks);
            continue;
        }
        const std::vector<std::uint8_t> suffix = SuffixOf(request, v, 0);
        // Counting id and instance, depth + 2 is the position right behind the name: 5 for 2.2.1.
        const int answered = MatchMibVariable(found, walk, suffix, v.access, v.asnType, depth + 2, request, response);
        Carry(request, response, v, 0, answered, target, checks);
    }

    // Reached when the last variable, 2.7, was named: it switched the walk on and no further one
    // was there to answer. The record type stays GETNEXT here instead of being raised by one.
    if (type == SNMP_REC_GETNEXT && walk && !found) {
        // The end of the table: the bare id and instance end the walk.
        const std::uint8_t id = request.oidSuffix[0], instance = request.oidSuffix[1];
        std::memset(response.oidSuffix, 0, sizeof response.oidSuffix);
        response.oidSuffix[0] = id;
        response.oidSuffix[1] = instance;
        response.recType = SNMP_REC_GETNEXT;
        response.status = SNMP_ST_OK;
        SnmpRecord::SetText(response, "");
    }
    return response;
}
