/*
 * Turns stored band numbers and the channel plan into list positions and display lines. Stored
 * bands count from 1 while list positions count from 0, and a band out of range falls back to a
 * default.
 */
#include "TunerChannelLists.h"

#include "window_logic/ChannelPlan.h"
#include "engine/threads/TempString.h"

int DvbtBandPosition(int storedBand)
{
    // A stored 0 becomes the default 3 and so position 2; a stored 1 gives position 0.
    if (storedBand < 1 || storedBand > ChannelPlan::kRegionCount)
        storedBand = kDefaultDvbtBand;
    return storedBand - 1;
}

std::vector<std::string> DvbtRegionLines()
{
    std::vector<std::string> lines;
    const ChannelPlan& plan = GetChannelPlan();
    for (int k = 0; k < ChannelPlan::kRegionCount; ++k)
        lines.push_back(TempString("%d: %s", k, plan.regions[size_t(k)].regionName.c_str()).str());
    return lines;
}

std::vector<std::string> DvbtChannelLines(int position)
{
    std::vector<std::string> lines;
    if (position < 0 || position >= ChannelPlan::kRegionCount)
        return lines;
    const ChannelPlan& plan = GetChannelPlan();
    const std::vector<ChannelPlanEntry>& table = plan.tables[size_t(position)];
    // The region's channelCount bounds the loop, so its table must hold at least that many
    // entries.
    for (int k = 0; k < plan.regions[size_t(position)].channelCount; ++k) {
        const ChannelPlanEntry& e = table[size_t(k)];
        lines.push_back(TempString("%s: %.3f Mhz", e.channelName.c_str(), e.centreKHz / 1000.0).str());
    }
    return lines;
}

int AtscBand(int storedBand)
{
    return storedBand >= 1 && storedBand <= int(kAtscBandNames.size()) ? storedBand : kDefaultAtscBand;
}

int AtscModulationEntry(std::string_view modulation, std::string_view constellation)
{
    // Both texts must match, as "QAM-B" occurs twice: with "256-QAM" it gives 2.
    for (size_t i = 0; i < kAtscModulationChoices.size(); ++i)
        if (kAtscModulationChoices[i].modulation == modulation &&
            kAtscModulationChoices[i].constellation == constellation)
            return int(i);
    return -1;
}
