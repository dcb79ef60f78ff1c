#pragma once
// How the window answers a change of the modulation or the modulation option:
// which device family handles it and what it sets, runs and writes.
#include "engine/receivers/DabServiceEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ModulationFamily {
    Atsc,          // 234: set up again, channel list refilled
    Terrestrial,   // 235, 2135: set up again, the channel tuned in channel mode
    Cable,         // 236, 2136, 2139: option reset, controls laid out again, set up again (result kept)
    MultiStandard, // 2131, 2138, 331, 238 port 1: option 0, laid out again, set up again (result kept)
    Satellite,     // 2132, 2137, 3137: set up again
    None,          // any other, also 238 on other ports
};
ModulationFamily ModulationFamilyFor(std::int32_t deviceType, std::int32_t port);

enum class OptionFamily {
    Cable,         // 2136, 2139, 236 port 1: modulation and option stored, set up again
    Lnb,           // 2132, 2127 below port 5, 2137, 3137: the LNB follows the option, no set-up
    MultiStandard, // 2131, 2138, 331, 238 port 1: option is also the DAB service
    None,
};
OptionFamily OptionFamilyFor(std::int32_t deviceType, std::int32_t port);

// The modulations whose option is a bandwidth and is stored as such.
bool OptionIsBandwidth(const std::string& modulation);

// A selection index stored as the low byte of the list position.
constexpr std::int32_t StoredSelection(int index) { return index & 0xFF; }

struct DabChoice {
    bool ensemble = false; // the whole ETI stream
    std::int32_t format = 0;
    std::int32_t selection[6] = {};
};
// The DAB choice for option c: 0 the ensemble, c the service c - 1; nothing
// when the list no longer holds that service.
std::optional<DabChoice> DabChoiceFor(int option, const std::vector<DabServiceEntry>& services);
