#pragma once
// What the tuner settings dialogs list: the regions of the DVB-T channel
// plans with their channels, and the North-American numbering schemes of the
// ATSC tuner. No widgets; the dialogs fill their combos from these lines.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// The band a fresh profile holds (0) and any band without a plan is shown as.
inline constexpr int kDefaultDvbtBand = 3;
inline constexpr int kDefaultAtscBand = 1;

// The region position (0 to 8) a stored band (position + 1) stands for.
int DvbtBandPosition(int storedBand);
// "%d: %s" of each region, in plan order.
std::vector<std::string> DvbtRegionLines();
// "%s: %.3f Mhz" of each channel the region at position offers.
std::vector<std::string> DvbtChannelLines(int position);

inline constexpr std::array<std::string_view, 4> kAtscBandNames = {"1. Broadcast / OnAir ", "2. FCC / Cable", "3. IRC",
                                                                   "4. HRC"};
inline constexpr std::array<std::string_view, 3> kAtscModulationNames = {"ATSC", "64-QAM (B)", "256-QAM (B)"};
// What each of those entries is in the main window, which lists the annex-B
// constellations beside its one "QAM-B": the modulation and the constellation.
struct AtscModulationChoice {
    std::string_view modulation, constellation;
};
inline constexpr std::array<AtscModulationChoice, 3> kAtscModulationChoices = {
    {{"ATSC", "8-VSB"}, {"QAM-B", "64-QAM"}, {"QAM-B", "256-QAM"}}};
// The entry of the main window's modulation and constellation; -1 for none.
int AtscModulationEntry(std::string_view modulation, std::string_view constellation);
// The scheme (1 to 4) a stored band is shown as.
int AtscBand(int storedBand);
