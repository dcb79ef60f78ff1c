#pragma once
// The IP address and UDP port entry of a transport-stream-over-IP input: the
// fields read into the IP reception record, the per-source profile section,
// and what a refusal of the device colours.
#include <vorez/VzResult.h>
#include <vorez/VzTsIpPars.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using IpAddressBytes = std::array<std::uint8_t, 4>;

// Four numbers 0 to 255, first field first; nothing when any field is not one.
std::optional<IpAddressBytes> ParseIpAddressFields(const std::array<std::string, 4>& fields);
// The same from dotted text "a.b.c.d" (exactly four parts).
std::optional<IpAddressBytes> ParseIpAddress(std::string_view dotted);
// A UDP port 0 to 65535 in decimal digits (blanks around allowed); a larger
// value is refused, not cut to 16 bits.
std::optional<std::uint16_t> ParseUdpPort(std::string_view text);

// The types and ports where an edit of the port or protocol field re-applies
// the record on its own.
bool AppliesIpOnPortEntry(std::int32_t deviceType, std::int32_t port);

struct IpEntry {
    bool addressRefused = false;
    bool portRefused = false;
    VzTsIpPars record; // the record to apply; unchanged when refused
    bool Accepted() const { return !addressRefused && !portRefused; }
};
// The record with the fields read in: protocol automatic, the address and the
// UDP port. Types outside the IP group keep the record as it is.
IpEntry ReadIpEntry(const VzTsIpPars& current, std::int32_t deviceType, const std::array<std::string, 4>& address,
                    const std::string& portText);

// "%s_%d.%d.%d.%d:%d": the port's section, the address and the UDP port.
std::string IpSourceSection(const std::string& portSection, const VzTsIpPars& record);

struct IpApplyOutcome {
    std::string status; // status-bar text
    bool alarm = false; // the text also goes to the log as an alarm
    bool portRed = false;
    bool addressRed = false;
};
// What the window shows after the record was handed to the device.
IpApplyOutcome IpApplyOutcomeFor(bool ok, VzResult code);
