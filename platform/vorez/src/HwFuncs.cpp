// The library's global operations: scan, descriptor texts, driver check.
#include <vorez/VzConstants.h>
#include <vorez/VzHwFuncDesc.h>

#include <algorithm>
#include <cstring>

#include "CallLog.h"
#include "SimRegistry.h"

using namespace vzsim;

namespace {

VzHwFuncDesc Describe(const Device& d, const PortConfig& p)
{
    VzHwFuncDesc h;
    h.category = d.cfg.category;
    h.serial = d.cfg.serial;
    h.typeNumber = d.cfg.typeNumber;
    h.port = p.number;
    h.channelType = p.input ? VZ_CHTYPE_INPUT : 0;
    h.firmwareVersion = d.cfg.firmware;
    h.deviceIndex = d.index;
    h.caps = p.caps;
    return h;
}

} // namespace

namespace vzsim {
// Looks up the device, then its port; out is written only when both exist.
bool DescribePort(std::int64_t serial, int port, VzHwFuncDesc& out)
{
    auto d = FindDevice(serial);
    if (!d)
        return false;
    const PortConfig* p = d->FindPortConfig(port);
    if (!p)
        return false;
    out = Describe(*d, *p);
    return true;
}
} // namespace vzsim

// Lists every port of every device as one descriptor each. The result is gathered under the
// registry lock and copied to the caller after it is released.
VzResult VzScanHwFuncs(VzHwFuncDesc* descs, int capacity, int& count, int f1, int f2, int f3)
{
    const char* op = "VzScanHwFuncs";
    const std::string args = Fmt("%d, %d, %d, %d", capacity, f1, f2, f3);
    // Set before any return, so a failing call reports no descriptors.
    count = 0;
    // A non-zero injected code ends the call before any real work; -1 stands for no particular
    // device or port.
    if (VzResult f = InjectedFailure(op, -1, -1))
        return Traced(op, -1, -1, f, args);
    // A null descs is accepted with capacity 0.
    if (capacity < 0 || (capacity > 0 && !descs))
        return Traced(op, -1, -1, VOREZ_E_INVALID_ARG, args);
    std::vector<VzHwFuncDesc> all;
    {
        auto& r = Reg();
        std::lock_guard lk(r.m);
        for (const auto& d : r.devices)
            for (const auto& p : d->cfg.ports)
                all.push_back(Describe(*d, p));
    }
    const int n = static_cast<int>(all.size());
    // Fills what fits: with 5 ports and capacity 3, three are written, count is 3 and the result
    // is VOREZ_E_BUF_TOO_SMALL. The count never tells how many there were.
    count = n < capacity ? n : capacity;
    for (int i = 0; i < count; ++i)
        descs[i] = all[static_cast<size_t>(i)];
    return Traced(op, -1, -1, n > capacity ? VOREZ_E_BUF_TOO_SMALL : VOREZ_OK, args);
}

// An unknown device gives an empty string for every kind, an unknown port only for the interface
// kinds.
std::string VzDescString(const VzHwFuncDesc& desc, int kind)
{
    auto d = FindDevice(desc.serial);
    if (!d)
        return {};
    const PortConfig* p = d->FindPortConfig(desc.port);
    const std::string& type = d->cfg.typeName;
    switch (kind) {
    case VZ_DESC_TYPE_PORT:
        // The port number is added only when the device has more than one port to tell apart.
        return d->cfg.ports.size() > 1 ? type + " port " + std::to_string(desc.port) : type;
    case VZ_DESC_TYPE_LOCATION:
        return d->cfg.location.empty() ? type : type + " at " + d->cfg.location;
    case VZ_DESC_IF_LONG:
        return p ? p->interfaceLong : std::string();
    case VZ_DESC_IF_SHORT:
        return p ? p->interfaceName : std::string();
    case VZ_DESC_TYPE_NAME:
        return type;
    case VZ_DESC_LOCATION:
        return d->cfg.location;
    default:
        return {};
    }
}

VzResult VzDescText(const VzHwFuncDesc& desc, int kind, char* buf, int bufSize)
{
    const char* op = "VzDescText";
    const std::string args = Fmt("%lld/%d, %d", static_cast<long long>(desc.serial), desc.port, kind);
    if (VzResult f = InjectedFailure(op, desc.serial, desc.port))
        return Traced(op, desc.serial, desc.port, f, args);
    // The range test relies on the kinds being numbered from VZ_DESC_TYPE_PORT up to
    // VZ_DESC_LOCATION.
    if (!buf || bufSize <= 0 || kind < VZ_DESC_TYPE_PORT || kind > VZ_DESC_LOCATION)
        return Traced(op, desc.serial, desc.port, VOREZ_E_INVALID_ARG, args);
    // Leaves a valid empty string in the buffer if the lookup below fails.
    buf[0] = '\0';
    auto d = FindDevice(desc.serial);
    if (!d || !d->FindPortConfig(desc.port))
        return Traced(op, desc.serial, desc.port, VOREZ_E_NO_SUCH_DEVICE, args);
    const std::string s = VzDescString(desc, kind);
    // Longer text is cut without an error: a bufSize of 5 keeps four characters and the
    // terminator.
    const size_t n = std::min(s.size(), static_cast<size_t>(bufSize - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return Traced(op, desc.serial, desc.port, VOREZ_OK, args);
}

VzResult VzCheckDriverCompatibility()
{
    const char* op = "VzCheckDriverCompatibility";
    if (VzResult f = InjectedFailure(op, -1, -1))
        return Traced(op, -1, -1, f);
    auto& r = Reg();
    bool ok;
    {
        // Held only to read the flag, so Traced takes its own lock without this one being held.
        std::lock_guard lk(r.m);
        ok = r.driverCompatible;
    }
    return Traced(op, -1, -1, ok ? VOREZ_OK : VOREZ_E_DRIVER_INCOMP);
}
