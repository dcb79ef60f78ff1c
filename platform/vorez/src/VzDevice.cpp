/*
 * Implements the device handle: attaching to a simulated device by serial number, then reading or
 * changing it. The handle shares ownership of the Device found in the registry. AttachToSerial has
 * to succeed first; the calls that query or configure then run their work as a lambda through
 * DeviceCall, which checks the handle and traces the outcome. Work on a port's changing state
 * holds that port's own mutex.
 */
#include <vorez/VzConstants.h>
#include <vorez/VzDevice.h>

#include "CallLog.h"
#include "SimRegistry.h"

using namespace vzsim;

namespace vzsim {
bool DescribePort(std::int64_t serial, int port, VzHwFuncDesc& out);
}

namespace {

std::int64_t SerialOf(const std::shared_ptr<Device>& d) { return d ? d->cfg.serial : -1; }

// A device call: failure injection, liveness, trace.
template <class F>
VzResult DeviceCall(const char* op, const std::shared_ptr<Device>& d, int port, const std::string& args, F&& f)
{
    const std::int64_t serial = SerialOf(d);
    // Injection comes before the checks, so a failure can be forced on a handle that is not
    // attached; serial is then -1.
    if (VzResult r = InjectedFailure(op, serial, port))
        return Traced(op, serial, port, r, args);
    if (!d)
        return Traced(op, serial, port, VOREZ_E_NOT_ATTACHED, args);
    // Holding the pointer keeps the object alive after the registry has dropped it, so the
    // registry is asked again. The comparison is by object: a new device under the same serial
    // does not count as this one.
    if (FindDevice(serial) != d)
        return Traced(op, serial, port, VOREZ_E_NO_SUCH_DEVICE, args);
    return Traced(op, serial, port, f(*d), args);
}

} // namespace

VzDevice::VzDevice() = default;
VzDevice::~VzDevice() = default;
// A moved-from handle is left empty and so counts as not attached.
VzDevice::VzDevice(VzDevice&&) noexcept = default;
VzDevice& VzDevice::operator=(VzDevice&&) noexcept = default;

VzResult VzDevice::AttachToSerial(std::int64_t serial)
{
    const char* op = "VzDevice::AttachToSerial";
    const std::string args = Fmt("%lld", static_cast<long long>(serial));
    if (VzResult f = InjectedFailure(op, serial, -1))
        return Traced(op, serial, -1, f, args);
    // Attaching again, even to the same serial, needs a Detach first; the handle keeps its old
    // device.
    if (device)
        return Traced(op, serial, -1, VOREZ_E_ATTACHED, args);
    auto d = FindDevice(serial);
    if (!d)
        return Traced(op, serial, -1, VOREZ_E_NO_SUCH_DEVICE, args);
    device = std::move(d);
    return Traced(op, serial, -1, VOREZ_OK, args);
}

VzResult VzDevice::Detach()
{
    const char* op = "VzDevice::Detach";
    // Read before the reset below, which would leave the trace with -1.
    const std::int64_t serial = SerialOf(device);
    if (VzResult f = InjectedFailure(op, serial, -1))
        return Traced(op, serial, -1, f);
    // The registry is not asked here, so a handle to a device that has gone can still be let go.
    if (!device)
        return Traced(op, serial, -1, VOREZ_E_NOT_ATTACHED);
    device.reset();
    return Traced(op, serial, -1, VOREZ_OK);
}

bool VzDevice::IsAttached() const { return device != nullptr; }

int VzDevice::NumPorts() const { return device ? static_cast<int>(device->ports.size()) : 0; }

VzResult VzDevice::VpdRead(const std::string& keyword, std::string& value)
{
    return DeviceCall("VzDevice::VpdRead", device, -1, keyword, [&](Device& d) {
        auto it = d.cfg.vpd.find(keyword);
        // A missing keyword leaves value as it was.
        if (it == d.cfg.vpd.end())
            return VzResult{VOREZ_E_NOT_SUPPORTED};
        value = it->second;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzDevice::GetFirmwareVersion(int& version)
{
    return DeviceCall("VzDevice::GetFirmwareVersion", device, -1, {}, [&](Device& d) {
        version = d.cfg.firmware;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzDevice::GetSerial(std::int64_t& serial)
{
    return DeviceCall("VzDevice::GetSerial", device, -1, {}, [&](Device& d) {
        serial = d.cfg.serial;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzDevice::GetTypeNumber(int& typeNumber)
{
    return DeviceCall("VzDevice::GetTypeNumber", device, -1, {}, [&](Device& d) {
        typeNumber = d.cfg.typeNumber;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzDevice::GetIoDirection(int port, int& direction)
{
    return DeviceCall("VzDevice::GetIoDirection", device, port, Fmt("%d", port), [&](Device& d) {
        auto p = d.FindPort(port);
        if (!p)
            return VzResult{VOREZ_E_NO_SUCH_PORT};
        std::lock_guard lk(p->m);
        // Anything but an input configuration reads as 0.
        direction = p->ioDir == VZ_IOCONFIG_INPUT ? VZ_IODIR_INPUT : 0;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzDevice::GetIoConfig(int port, int group, int& value, int& subValue)
{
    return DeviceCall("VzDevice::GetIoConfig", device, port, Fmt("%d, %d", port, group), [&](Device& d) {
        auto p = d.FindPort(port);
        if (!p)
            return VzResult{VOREZ_E_NO_SUCH_PORT};
        std::lock_guard lk(p->m);
        return VzResult{ReadIoConfig(*p, group, value, subValue)};
    });
}

VzResult VzDevice::SetIoConfig(int port, int group, int value, int subValue, std::int64_t p1, std::int64_t p2)
{
    const std::string args = Fmt("%d, %d, %d, %d, %lld, %lld", port, group, value, subValue, static_cast<long long>(p1),
                                 static_cast<long long>(p2));
    return DeviceCall("VzDevice::SetIoConfig", device, port, args, [&](Device& d) {
        auto p = d.FindPort(port);
        if (!p)
            return VzResult{VOREZ_E_NO_SUCH_PORT};
        std::lock_guard lk(p->m);
        // Refreshing before and after brings the port up to date under the old settings first,
        // then under the new ones. The result is kept so that the second refresh runs for a
        // refused setting too.
        p->Refresh();
        const VzResult r = ApplyIoConfig(*p, group, value, subValue);
        p->Refresh();
        return r;
    });
}

VzResult VzDevice::GetPortCaps(int port, VzCaps& caps)
{
    return DeviceCall("VzDevice::GetPortCaps", device, port, Fmt("%d", port), [&](Device& d) {
        // The caps come from the port's configuration, read without the port's mutex.
        const PortConfig* p = d.FindPortConfig(port);
        if (!p)
            return VzResult{VOREZ_E_NO_SUCH_PORT};
        caps = p->caps;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzDevice::GetDescriptor(int port, VzHwFuncDesc& desc)
{
    return DeviceCall("VzDevice::GetDescriptor", device, port, Fmt("%d", port), [&](Device& d) {
        return VzResult{DescribePort(d.cfg.serial, port, desc) ? VOREZ_OK : VOREZ_E_NO_SUCH_PORT};
    });
}
