#pragma once
// Values of the library: capability codes, IO configuration groups and values,
// receive modes and controls, flags, reset and detach modes, input-status
// codes, descriptor text kinds, device categories and channel types.

#include <cstdint>

// Capability codes of a port (VzCaps).
enum : int {
    VZ_CAP_APSK = 35,   // "APSK" mode (satellite)
    VZ_CAP_LNB = 37,    // LNB supply and 22 kHz tone
    VZ_CAP_L3 = 68,     // L.3 baseband frames
    VZ_CAP_12GSDI = 84, // "12GSDI" (this library's own code)
    VZ_CAP_3GSDI = 85,  // "3GSDI"
    VZ_CAP_ASI = 87,    // "ASI"
    VZ_CAP_AVENC = 88,  // "AVENC" encoder input
    VZ_CAP_DEMOD = 90,  // "DEMOD" demodulator input
    VZ_CAP_HDSDI = 93,  // "HDSDI"
    VZ_CAP_IP = 95,     // "IP"
    VZ_CAP_SDI = 100,   // "SDI"
    VZ_CAP_SPI = 101,   // "SPI"
    VZ_CAP_ATSC = 190,
    VZ_CAP_DAB = 194,
    VZ_CAP_DVBC2 = 196,
    VZ_CAP_DVBS = 198,
    VZ_CAP_DVBS2 = 199,
    VZ_CAP_DVBT = 201,
    VZ_CAP_DVBT2 = 202,
    VZ_CAP_IQ = 204,
    VZ_CAP_ISDBS = 205,
    VZ_CAP_ISDBT = 206,
    VZ_CAP_QAMA = 209,
    VZ_CAP_QAMB = 210,
    VZ_CAP_QAMC = 211,
    VZ_CAP_T2MI = 212,
    VZ_CAP_MAX = 256, // codes are below this
};

// Name of a capability code ("ASI", "DVB-S2", ...); "" for an unknown code.
const char* VzCapName(int cap);
// Capability code of a name (case-insensitive); -1 when unknown.
int VzCapFromName(const char* name);

// Device categories (VzHwFuncDesc::category).
enum : int {
    VZ_CAT_PCI = 1,
    VZ_CAT_USB = 2,
    VZ_CAT_NETWORK = 4, // a network device; the recorder's device type 99999
};

// Channel-type bits (VzHwFuncDesc::channelType).
enum : int {
    VZ_CHTYPE_INPUT = 1,
    VZ_CHTYPE_OUTPUT = 2,
};

// IO configuration groups.
enum : int {
    VZ_IOCONFIG_IODIR = 0, // direction: VZ_IOCONFIG_INPUT / VZ_IOCONFIG_DISABLED
    VZ_IOCONFIG_IOSTD = 1, // IO standard: the VZ_IOCONFIG_* standards below
    VZ_IOCONFIG_APSK = 17, // APSK mode: VZ_IOCONFIG_APSK_ON / _OFF
};

// IO configuration values.
enum : int {
    VZ_IOCONFIG_APSK_ON = 18,
    VZ_IOCONFIG_APSK_OFF = 19,
    VZ_IOCONFIG_DISABLED = 20,
    VZ_IOCONFIG_INPUT = 21,
    VZ_IOCONFIG_12GSDI = 31,
    VZ_IOCONFIG_3GSDI = 32,
    VZ_IOCONFIG_ASI = 34,
    VZ_IOCONFIG_AVENC = 35,
    VZ_IOCONFIG_DEMOD = 37,
    VZ_IOCONFIG_HDSDI = 40,
    VZ_IOCONFIG_SDI = 47, // SD-SDI; sub-value is the video standard (89 = 625 lines)
    VZ_IOCONFIG_SPI = 48,
};

// Bit 0 of VzDevice::GetIoDirection: the port is an input.
enum : int { VZ_IODIR_INPUT = 1 };

// Receive modes (VzInpChannel::SetRxMode).
enum : int {
    VZ_RXMODE_ST188 = 19,  // transport stream, from the first packet sync on
    VZ_RXMODE_STRAW = 20,  // raw bytes as received (also DAB)
    VZ_RXMODE_L3BB = 21,   // L.3 baseband frames
    VZ_RXMODE_L3FULL = 22, // L.3 full records
    // SDI: VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL | sample-size bit.
    VZ_RXMODE_SDI = 0x5000,
    VZ_RXMODE_SDI_FULL = 0x0100, // whole frames
    VZ_RXMODE_SDI_10B = 0x0000,  // 10-bit samples, packed 4 samples in 5 bytes
    VZ_RXMODE_SDI_8B = 0x0010,   // 8-bit samples
    VZ_RXMODE_SDI_MASK = 0xF000,
};

// Receive control (VzInpChannel::SetRxControl).
enum : int {
    VZ_RXCTRL_IDLE = 0,
    VZ_RXCTRL_RCV = 1,
};

// Status / latched flag bits (VzInpChannel::GetFlags).
enum : int {
    VZ_RX_FLAG_SYNC_ERR = 1,
    VZ_RX_FLAG_FIFO_OVF = 2, // the FIFO overflowed: data was lost
    VZ_RX_FLAG_ALL = -1,     // ClearFlags: every bit
};

// Reset modes (VzInpChannel::Reset).
enum : int {
    VZ_RST_CHANNEL = 0, // empty the FIFO only
    VZ_RST_FULL = 1,    // FIFO, flags, receive control idle
};

// Detach modes (VzInpChannel::Detach).
enum : int {
    VZ_DETACH_NORMAL = 0,
    VZ_DETACH_INSTANT = 1, // also idle the channel first
};

// Packet-size codes (first value of VzInpChannel::GetStatus).
enum : int {
    VZ_PCKSIZE_INV = 0,
    VZ_PCKSIZE_188 = 2,
    VZ_PCKSIZE_204 = 3,
};

// Lock values (third value of VzInpChannel::GetStatus).
enum : int {
    VZ_STATUS_NOLOCK = 0,
    VZ_STATUS_LOCK = 1,
};

// Descriptor text kinds (VzDescText).
enum : int {
    VZ_DESC_TYPE_PORT = 1,     // type name and port: "VZA-2137 port 2"
    VZ_DESC_TYPE_LOCATION = 2, // type name and location: "VZA-2137 (PCIe bus 3, slot 1)"
    VZ_DESC_IF_LONG = 3,       // interface, long: "DVB-ASI", "SDI", "IP", "DVB-S2"
    VZ_DESC_IF_SHORT = 4,      // interface, short: "ASI", "SDI", "IP", "DVB-S2"
    VZ_DESC_TYPE_NAME = 5,     // type name alone: "VZA-2137"
    VZ_DESC_LOCATION = 6,      // location alone: "PCIe bus 3, slot 1"
};

// LNB voltage levels (VzInpChannel::LnbSetVoltage).
enum : int {
    VZ_LNB_13V = 0,
    VZ_LNB_18V = 1,
    VZ_LNB_14V = 2,
    VZ_LNB_19V = 3,
};

// LNB enable mode (second argument of VzInpChannel::LnbEnable).
enum : int { VZ_LNB_MODE_NORMAL = 2 };

// Polarity control (VzInpChannel::SetPolarityControl).
enum : int {
    VZ_POLARITY_AUTO = 0,
    VZ_POLARITY_NORMAL = 1,
    VZ_POLARITY_INVERT = 2,
};

// Stream-id status (VzInpChannel::GetStreamIdStatus).
enum : int {
    VZ_STREAMID_NONE = 0,
    VZ_STREAMID_INVALID = 1,
    VZ_STREAMID_VALID = 2,
};
