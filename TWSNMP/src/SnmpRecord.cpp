/*
 * Reads and fills the fixed-size records exchanged over the link. Names and texts are
 * zero-terminated inside their arrays, so the setters clear an array before filling it and the
 * length functions search for the first zero. MakeConnect and MakeTrap build whole records on top
 * of these rules.
 */
#include "twsnmp/SnmpRecord.h"

#include <algorithm>
#include <cstring>

namespace SnmpRecord {

std::size_t SuffixLength(const SnmpLinkRecord& record)
{
    // Without a zero the search stops at the end of the array, and the full SNMP_SUFFIX_BYTES is
    // returned.
    const auto* end = std::find(record.oidSuffix, record.oidSuffix + SNMP_SUFFIX_BYTES, 0);
    return std::size_t(end - record.oidSuffix);
}

std::size_t TextLength(const SnmpLinkRecord& record)
{
    // valueLength is not consulted: a text with a zero byte inside ends there.
    const auto* end = std::find(record.value, record.value + SNMP_VALUE_BYTES, 0);
    return std::size_t(end - record.value);
}

std::string Text(const SnmpLinkRecord& record)
{
    return std::string(reinterpret_cast<const char*>(record.value), TextLength(record));
}

std::int32_t Integer(const SnmpLinkRecord& record)
{
    std::int32_t v;
    // Copied bytewise because the value array need not be aligned for an integer; the number is in
    // the host's byte order.
    std::memcpy(&v, record.value, sizeof v);
    return v;
}

std::size_t SetText(SnmpLinkRecord& record, std::string_view text, std::size_t maxChars)
{
    // The smallest of the three limits wins and the rest is cut off silently; the return value
    // tells how much was kept.
    const std::size_t n = std::min({text.size(), maxChars, SNMP_MAX_SET_TEXT});
    std::memset(record.value, 0, sizeof record.value);
    std::memcpy(record.value, text.data(), n);
    record.asnType = SNMP_ASN_OCTETSTRING;
    record.valueLength = static_cast<std::uint16_t>(n);
    return n;
}

void SetInteger(SnmpLinkRecord& record, std::int32_t value)
{
    std::memset(record.value, 0, sizeof record.value);
    std::memcpy(record.value, &value, sizeof value);
    record.asnType = SNMP_ASN_INTEGER;
    record.valueLength = 4;
}

bool SetSuffix(SnmpLinkRecord& record, const std::uint8_t* ids, std::size_t count)
{
    std::memset(record.oidSuffix, 0, sizeof record.oidSuffix);
    if (count > SNMP_MAX_SUFFIX_IDS)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        // A 0 would end the suffix early, so {1, 2, 0, 5} is refused as a whole and leaves an
        // empty suffix, not 1.2.
        if (ids[i] == 0) {
            std::memset(record.oidSuffix, 0, sizeof record.oidSuffix);
            return false;
        }
        record.oidSuffix[i] = ids[i];
    }
    return true;
}

SnmpLinkRecord MakeConnect(std::uint8_t appId, std::uint8_t appInst)
{
    SnmpLinkRecord r{};
    r.pen = SNMP_RECORDER_PEN;
    r.oidSuffix[0] = appId;
    r.oidSuffix[1] = appInst;
    r.recType = SNMP_REC_CONNECT;
    return r;
}

// The level travels in the name: application 2, instance 1, level 3 gives the suffix 2.1.1.3. Text
// beyond SNMP_MAX_PROGRAM_TEXT is cut.
SnmpLinkRecord MakeTrap(std::uint16_t seq, std::uint8_t appId, std::uint8_t appInst, std::uint8_t level,
                        std::string_view text)
{
    SnmpLinkRecord r{};
    r.seq = seq;
    r.pen = SNMP_RECORDER_PEN;
    r.oidSuffix[0] = appId;
    r.oidSuffix[1] = appInst;
    r.oidSuffix[2] = 1;
    r.oidSuffix[3] = level;
    r.recType = SNMP_REC_TRAP;
    r.status = 1;
    SetText(r, text, SNMP_MAX_PROGRAM_TEXT);
    return r;
}

} // namespace SnmpRecord
