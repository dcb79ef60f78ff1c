#pragma once
// Hardware functions: what a scan of the machine finds, one descriptor per
// port, and the texts the library gives for them.

#include <cstdint>
#include <string>

#include <vorez/VzResult.h>

// A set of capability codes (VZ_CAP_*, all below 256). Plain data.
struct VzCaps {
    std::uint64_t bits[4] = {};

    constexpr bool Has(int cap) const { return cap >= 0 && cap < 256 && ((bits[cap >> 6] >> (cap & 63)) & 1u) != 0; }
    constexpr void Add(int cap)
    {
        if (cap >= 0 && cap < 256)
            bits[cap >> 6] |= std::uint64_t{1} << (cap & 63);
    }
    constexpr void Remove(int cap)
    {
        if (cap >= 0 && cap < 256)
            bits[cap >> 6] &= ~(std::uint64_t{1} << (cap & 63));
    }
    constexpr bool Empty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
    friend constexpr bool operator==(const VzCaps&, const VzCaps&) = default;
};

// One hardware function (a port of a device). Plain data.
struct VzHwFuncDesc {
    std::int32_t category = 0;    // VZ_CAT_*; VZ_CAT_NETWORK = network device
    std::int64_t serial = 0;      // serial number of the device
    std::int32_t typeNumber = 0;  // device type number, e.g. 2137 for a VZA-2137
    std::int32_t port = 0;        // port number, from 1
    std::int32_t channelType = 0; // VZ_CHTYPE_* bits; bit 0 = input
    std::int32_t firmwareVersion = 0;
    std::int32_t deviceIndex = 0; // position of the device in the scan
    VzCaps caps;                  // capabilities of the port
};

// Scan flags as the recorder passes them.
enum : int {
    VZ_SCAN_INPUTS = 1,
    VZ_SCAN_LOCAL = 1,
    VZ_SCAN_NONE = 0,
};

// Scans the machine's hardware functions into descs (at most capacity of
// them); count receives the number found. When there are more than capacity,
// capacity are written and VOREZ_E_BUF_TOO_SMALL is returned.
VzResult VzScanHwFuncs(VzHwFuncDesc* descs, int capacity, int& count, int flags1 = VZ_SCAN_INPUTS,
                       int flags2 = VZ_SCAN_LOCAL, int flags3 = VZ_SCAN_NONE);

// Text of kind VZ_DESC_* for a descriptor into buf (bufSize characters with
// the terminating NUL; a longer text is cut). VOREZ_E_INVALID_ARG for an
// unknown kind, VOREZ_E_NO_SUCH_DEVICE for a descriptor of no present device.
VzResult VzDescText(const VzHwFuncDesc& desc, int kind, char* buf, int bufSize);
// The same as a string; empty on failure.
std::string VzDescString(const VzHwFuncDesc& desc, int kind);

// VOREZ_E_DRIVER_INCOMP when the installed driver is too old, else VOREZ_OK.
VzResult VzCheckDriverCompatibility();
