#pragma once
// A device (adapter), attached by serial number. Attaching is not exclusive:
// several device objects may be attached to one adapter; the exclusive part is
// the input channel of a port (VzInpChannel).

#include <cstdint>
#include <memory>
#include <string>

#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzResult.h>

namespace vzsim {
struct Device;
}

class VzDevice {
public:
    VzDevice();
    ~VzDevice();
    VzDevice(const VzDevice&) = delete;
    VzDevice& operator=(const VzDevice&) = delete;
    VzDevice(VzDevice&&) noexcept;
    VzDevice& operator=(VzDevice&&) noexcept;

    // VOREZ_E_ATTACHED when this object is attached already,
    // VOREZ_E_NO_SUCH_DEVICE when no device has that serial number.
    VzResult AttachToSerial(std::int64_t serial);
    // VOREZ_E_NOT_ATTACHED when not attached. Channels attached through this
    // object stay usable until they are detached themselves.
    VzResult Detach();
    bool IsAttached() const;

    // Vital-product data item by keyword ("PN", "EC", "SN", "XT", ...):
    // VOREZ_E_NOT_SUPPORTED when the device has no such item.
    VzResult VpdRead(const std::string& keyword, std::string& value);
    VzResult GetFirmwareVersion(int& version);
    // Serial number and type number of the attached device.
    VzResult GetSerial(std::int64_t& serial);
    VzResult GetTypeNumber(int& typeNumber);

    // I/O direction of a port: bit 0 (VZ_IODIR_INPUT) set when it is an input.
    VzResult GetIoDirection(int port, int& direction);
    // IO configuration of a port (group VZ_IOCONFIG_*). A group the port does
    // not have gives VOREZ_E_NOT_SUPPORTED.
    VzResult GetIoConfig(int port, int group, int& value, int& subValue);
    // Sets it; VOREZ_E_NOT_SUPPORTED when the port's capabilities do not allow
    // the value. p1 and p2 are reserved (-1).
    VzResult SetIoConfig(int port, int group, int value, int subValue, std::int64_t p1 = -1, std::int64_t p2 = -1);
    // Capabilities and descriptor of any port of the device.
    VzResult GetPortCaps(int port, VzCaps& caps);
    VzResult GetDescriptor(int port, VzHwFuncDesc& desc);
    int NumPorts() const; // 0 when not attached

    // For the library's own use.
    const std::shared_ptr<vzsim::Device>& Impl() const { return device; }

private:
    std::shared_ptr<vzsim::Device> device;
};

// The name the recorder uses for its device object.
using VzDeviceInt = VzDevice;
