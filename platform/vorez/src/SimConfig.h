#pragma once
// The description of the simulated adapters, as read from a description file
// or the built-in set.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzStatistic.h>

#include "Generator.h"

namespace vzsim {

enum class SourceKind { Generated, File };

struct DabServiceConfig {
    int subChannelId = 0;
    int streamType = 0; // VZ_DAB_STREAM_*
    int bitrateKbps = 128;
    std::string label;
};

struct C2SliceConfig {
    int id = 0;
    std::vector<int> plps;
};

struct PortConfig {
    int number = 0;
    std::string interfaceName; // short interface text ("ASI", "DVB-S2")
    std::string interfaceLong; // long interface text ("DVB-ASI"); default: short
    VzCaps caps;
    bool input = true;
    std::int64_t rate = 0; // TS rate in bit/s; 0: the port kind's default
    int packetSize = 188;
    int fifoSize = 0; // 0: default by kind
    SourceKind source = SourceKind::Generated;
    std::string filePath;
    int rawOffset = 100; // bytes of a partial packet first in raw mode
    bool signal = true;
    int videoStandard = 0;   // SDI standard on the wire; 0 = none (ASI when the port has it)
    bool videoAlias = false; // report 88/89 as 1/2
    bool disabled = false;   // starts with its direction disabled
    int rfLevel = -250;      // tenths of dBmV
    int mer = 320;           // tenths of dB
    int snr = 142;           // tenths of dB
    double ber = 2.0e-8;
    int demodModType = -1; // modulation type reported for "detect" types (S2 37, QAM 255)
    int codeRate = 2;
    int symbolRate = 27500000;
    std::int64_t tunerMin = 0, tunerMax = 0; // Hz; 0: default by kind
    std::vector<int> plps{0, 1};
    std::vector<C2SliceConfig> c2Slices{{0, {1, 2}}, {1, {3}}};
    std::vector<DabServiceConfig> dab;
    int l3RecordSize = 11 * kL3Unit;
    int streamId = 1;
};

struct DeviceConfig {
    std::int64_t serial = 0;
    int typeNumber = 0;
    int category = 1;     // VZ_CAT_*
    std::string typeName; // "VZA-2137"
    int firmware = 1;
    std::string location;
    std::map<std::string, std::string> vpd;
    std::vector<PortConfig> ports;
    int line = 0; // where it was described
};

struct SimConfig {
    std::vector<DeviceConfig> devices;
    bool driverCompatible = true;
};

// Parses a description. On error returns false with "name:line: reason".
bool ParseSimConfig(const std::string& text, const std::string& name, SimConfig& out, std::string& error);

// Reads a description file; false with "path: reason" when it is missing,
// unreadable or not a regular file.
bool ReadSimConfigFile(const std::string& path, std::string& text, std::string& error);

// The built-in description text.
const std::string& BuiltInConfigText();

// The default capabilities implied by an interface or kind word ("asi",
// "DVB-S2", ...), added to caps; false when the word is unknown.
bool AddCapsForWord(const std::string& word, VzCaps& caps);

} // namespace vzsim
