#pragma once
// Building and reading SnmpLinkRecord fields without ever leaving a field.
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/TwsnmpExport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace SnmpRecord {

// Bytes of oidSuffix before its 0 byte (30 when it has none).
TWSNMP_API std::size_t SuffixLength(const SnmpLinkRecord& record);
// Characters of a text value before its 0 byte (960 when it has none).
TWSNMP_API std::size_t TextLength(const SnmpLinkRecord& record);
TWSNMP_API std::string Text(const SnmpLinkRecord& record);
TWSNMP_API std::int32_t Integer(const SnmpLinkRecord& record);

// OCTET STRING value: at most maxChars (and never more than 959) bytes are
// kept, followed by a 0 byte; the rest of the field is zeroed.
// Returns the number of bytes kept.
TWSNMP_API std::size_t SetText(SnmpLinkRecord& record, std::string_view text, std::size_t maxChars = SNMP_MAX_SET_TEXT);
TWSNMP_API void SetInteger(SnmpLinkRecord& record, std::int32_t value);

// Sets oidSuffix from sub-identifiers, each must be 1..255; false (and the
// suffix left empty) when there are more than 29 or one is out of range.
TWSNMP_API bool SetSuffix(SnmpLinkRecord& record, const std::uint8_t* ids, std::size_t count);

// The recorder's connect (and keep-alive) record.
TWSNMP_API SnmpLinkRecord MakeConnect(std::uint8_t appId, std::uint8_t appInst);
// A trap record: suffix id, instance, 1, level; the text cut to 956 bytes.
TWSNMP_API SnmpLinkRecord MakeTrap(std::uint16_t seq, std::uint8_t appId, std::uint8_t appInst, std::uint8_t level,
                                   std::string_view text);

} // namespace SnmpRecord
