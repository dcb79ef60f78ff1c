#pragma once
// The built-in terrestrial channel plans of nine regions and the seven
// channel bandwidths offered for demodulation. Constant for the whole run.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ChannelPlanRegion {
    std::int32_t channelCount; // entries offered, counted from the table's first
    std::string regionName;
};

struct ChannelPlanEntry {
    std::int32_t centreKHz;
    std::string channelName; // always two characters: " 5", "5A", "21"
};

struct ChannelPlan {
    static constexpr int kRegionCount = 9;
    // Position k of regions owns tables[k]. The band number the settings
    // keep is the position plus one.
    std::array<ChannelPlanRegion, kRegionCount> regions;
    std::array<std::vector<ChannelPlanEntry>, kRegionCount> tables;
};

// Built on first use, shared by every reader.
const ChannelPlan& GetChannelPlan();

inline constexpr std::array<std::string_view, 7> BandwidthNames = {"0.85 Mhz", "1.7 Mhz", "5 Mhz", "6 Mhz",
                                                                   "7 Mhz",    "8 Mhz",   "10 Mhz"};
inline constexpr std::array<std::int32_t, 7> BandwidthTable = {850000,  1700000, 5000000, 6000000,
                                                               7000000, 8000000, 10000000};

// Position of an exact bandwidth text, -1 when it is not one of them.
int FindBandwidth(std::string_view name);
