/*
 * Reads the typed address and UDP port into an IP reception record and words the result of
 * applying it. Both fields go through Decimal, which accepts or refuses a text as a whole, so a
 * half-read number never reaches the record. ReadIpEntry changes its copy only once both fields
 * have passed.
 */
#include "window_logic/InputIpEntry.h"

#include "window_logic/InputDeviceGroups.h"

#include <cstdio>
#include <vector>

namespace {

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Decimal digits only, at most maxDigits of them, value up to max.
std::optional<std::uint32_t> Decimal(std::string_view s, std::size_t maxDigits, std::uint32_t max)
{
    s = Trimmed(s);
    // Blanks are gone by now and do not count as digits. The length limit also keeps v from
    // overflowing: five digits reach 99999 at most.
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v > max)
        return std::nullopt;
    return v;
}

} // namespace

std::optional<IpAddressBytes> ParseIpAddressFields(const std::array<std::string, 4>& fields)
{
    IpAddressBytes bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto v = Decimal(fields[i], 3, 255);
        if (!v)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(*v);
    }
    return bytes;
}

std::optional<IpAddressBytes> ParseIpAddress(std::string_view dotted)
{
    std::array<std::string, 4> fields;
    std::size_t n = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = dotted.find('.', start);
        // Checked before the store, so a fifth part cannot run past the array. "1.2.3.4." is
        // refused here too, its fifth part being empty.
        if (n == 4)
            return std::nullopt;
        fields[n++] = std::string(dotted.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (n != 4)
        return std::nullopt;
    return ParseIpAddressFields(fields);
}

std::optional<std::uint16_t> ParseUdpPort(std::string_view text)
{
    const auto v = Decimal(text, 5, 65535);
    if (!v)
        return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

bool AppliesIpOnPortEntry(std::int32_t deviceType, std::int32_t port)
{
    return deviceType == DEVICE_TYPE_NETWORK || deviceType == 2162 || port == 4;
}

IpEntry ReadIpEntry(const VzTsIpPars& current, std::int32_t deviceType, const std::array<std::string, 4>& address,
                    const std::string& portText)
{
    IpEntry entry;
    entry.record = current;
    // Such an entry counts as accepted, with the record unchanged.
    if (!IsIpDeviceType(deviceType))
        return entry;
    const auto bytes = ParseIpAddressFields(address);
    const auto port = ParseUdpPort(portText);
    // Both fields are parsed before either is judged, so one entry can report both as refused.
    entry.addressRefused = !bytes;
    entry.portRefused = !port;
    if (!entry.Accepted())
        return entry;
    entry.record.protocol = VZ_IP_PROTO_AUTO;
    for (std::size_t i = 0; i < 4; ++i)
        entry.record.ip[i] = (*bytes)[i];
    entry.record.port = *port;
    return entry;
}

std::string IpSourceSection(const std::string& portSection, const VzTsIpPars& r)
{
    char tail[32];
    std::snprintf(tail, sizeof tail, "_%d.%d.%d.%d:%d", r.ip[0], r.ip[1], r.ip[2], r.ip[3], r.port);
    return portSection + tail;
}

IpApplyOutcome IpApplyOutcomeFor(bool ok, VzResult code)
{
    if (ok)
        return {"TS over IP parameters successfully set", false, false, false};
    // Any other error code raises the alarm but marks neither field.
    return {"Error: failed to set TS over IP parameters", true, code == VOREZ_E_INVALID_PORT,
            code == VOREZ_E_INVALID_IP_ADDR};
}
