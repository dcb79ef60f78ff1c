#pragma once
// Result codes of every library call. 0 is success; the library's name of a
// code ("VOREZ_OK", "VOREZ_E_ATTACHED", ...) goes into the recorder's messages.

#include <cstdint>

using VzResult = std::int32_t;

enum : VzResult {
    VOREZ_OK = 0,

    // Codes with fixed values that callers test by number.
    VOREZ_E_ATTACHED = 4096,        // already attached / operation refused
    VOREZ_E_NOT_SUPPORTED = 4119,   // the port or device has no such function
    VOREZ_E_DRIVER_INCOMP = 4125,   // installed driver too old for this library
    VOREZ_E_INVALID_PORT = 4270,    // IP parameters: bad UDP port
    VOREZ_E_INVALID_IP_ADDR = 4273, // IP parameters: bad address

    // Further codes of this library (4300 and up).
    VOREZ_E_TIMEOUT = 4300,          // no data / no frame within the time-out
    VOREZ_E_NOT_ATTACHED = 4301,     // the object is not attached
    VOREZ_E_IN_USE = 4302,           // the port is held exclusively elsewhere
    VOREZ_E_NO_SUCH_DEVICE = 4303,   // no device with that serial number
    VOREZ_E_NO_SUCH_PORT = 4304,     // the device has no such port
    VOREZ_E_INVALID_ARG = 4305,      // an argument is out of range
    VOREZ_E_INVALID_MODE = 4306,     // value not allowed in the current mode
    VOREZ_E_BUF_TOO_SMALL = 4307,    // the caller's buffer cannot hold the unit
    VOREZ_E_NOT_LOCKED = 4308,       // no signal lock: the value is not valid
    VOREZ_E_NOT_CONFIGURED = 4309,   // demodulation parameters not set yet
    VOREZ_E_INVALID_FREQ = 4310,     // tuner frequency outside the tuner's range
    VOREZ_E_INVALID_PROTOCOL = 4311, // IP parameters: bad protocol/FEC/mode value
    VOREZ_E_BIND = 4312,             // IP: the UDP port could not be bound
    VOREZ_E_NETWORK = 4313,          // IP: another socket error
    VOREZ_E_INTERNAL = 4314,         // anything else
};

// Name of a result code as used in messages ("VOREZ_OK", ...). Unknown codes
// give "VOREZ_E_UNKNOWN". Never null.
const char* VzResultName(int code);
