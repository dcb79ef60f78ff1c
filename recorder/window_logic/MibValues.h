#pragma once
// The conversions between the recorder's own values and what its SNMP
// variables carry: schedule entries in comma form, dotted IP addresses, the
// IP protocol numbers, SDI video lines, the version text, and which SET
// values make sense.
#include "window_logic/MibTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A stored schedule text ("|" between its sixteen fields) as the manager
// reads it: the fields before the run flag separated by ",", the path in
// double quotes (each one inside doubled) when it holds a comma, then ","
// and the run flag in double quotes; so it can always be sent back. Empty
// for an empty text.
std::string ScheduleCommaForm(std::string_view stored);

// A schedule sent by a manager as the stored text, or empty when it is not
// a sound entry. The comma form is read with double quotes around a field
// (a path may hold commas then, and "" stands for a double quote): fifteen
// fields (the fourteen numbers and the path), or sixteen with a run flag; a
// text with "|" is taken as the stored form itself. The entry is stored
// with the run flag 0, whatever flag it came with.
std::optional<std::string> ScheduleFromCommaForm(std::string_view text);

// The schedule list: "n: " and the comma form of each used entry n, and
// one blank, for entries 1 to 100.
std::string ScheduleListText(const std::array<std::string, kMibScheduleEntries>& stored);

// An IPv4 address as four numbers 0 to 255 between dots; empty for
// anything else.
std::optional<std::array<std::uint8_t, 4>> ParseMibIpText(std::string_view text);
std::string MibIpText(const std::uint8_t (&address)[4]);

// mibIpProtocol counts 0 Auto, 1 RTP, 2 UDP; the reception record has its
// own codes.
std::int32_t MibIpProtocol(std::int32_t recordProtocol);
std::optional<std::int32_t> RecordIpProtocol(std::int32_t mibProtocol);

// Lines of the SDI picture for the store's IO sub-standard; 0 when unknown.
std::int32_t MibVideoLines(std::int32_t ioSubStandard);

// "Version 2.38.24 Build 385".
std::string MibVersionText();

// Whether a SET value is one the variable accepts at all (for the adapter
// index: 1 or more; the count is checked by the target; the SDI mode only
// on a port with SDI). Durations, sizes and ages below 1 and file counts
// below 0 are refused.
bool MibSetValueAccepted(MibVar var, std::int32_t value);
