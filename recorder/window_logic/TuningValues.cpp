/*
 * Turns the texts and selection indexes of the tuning fields into the values to apply, and says
 * through an optional text whether the field itself must be rewritten.
 */
#include "window_logic/TuningValues.h"

#include "window_logic/ChannelPlan.h"
#include "window_logic/TuningNumbers.h"

#include <algorithm>

std::int32_t SampleRateForBandwidth(const std::string& bandwidthText)
{
    for (std::size_t i = 0; i < BandwidthNames.size(); ++i)
        if (BandwidthNames[i] == bandwidthText)
            return BandwidthTable[i] * 8 / 7;
    return 0;
}

T2miRateEntry ParseT2miRate(const std::string& text)
{
    const std::int32_t rate = IntValueOf(text);
    // A text without a leading number also reads as 0, so "Auto" needs no case of its own.
    if (rate == 0)
        return AutoT2miRate();
    return {rate, std::to_string(rate)};
}

T2miRateEntry AutoT2miRate() { return {kT2miRateAuto, "Auto"}; }

T2miPidEntry ParseT2miPid(const std::string& text)
{
    if (text.empty())
        return {0, "0"};
    // Clamped silently: "9000" gives 8190, and a text without a number gives 0.
    return {std::clamp(IntValueOf(text), 0, kT2miMaxPid), std::nullopt};
}

PlpEntry ParsePlpNumber(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {kPlpAutomatic, std::nullopt};
    // For " 12 " first is 1 and the last digit is at 2, so 2 + 1 - 1 = 2 characters are taken.
    const std::string digits = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    // Signs are refused here, before LeadingInt32 would accept them, so a parsed number is never
    // negative.
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return {kPlpAutomatic, std::nullopt, true};
    // A run of digits too long for 32 bits is above 255 as well.
    const std::optional<std::int32_t> plp = LeadingInt32(digits);
    if (!plp || *plp > kPlpMax)
        return {kPlpMax, std::to_string(kPlpMax)};
    return {*plp, std::nullopt};
}

std::optional<int> DataSliceIndex(int selectedIndex, int sliceCount)
{
    if (sliceCount <= 0 || selectedIndex < 0)
        return std::nullopt;
    // With three slices, index 5 gives 2.
    return std::min(selectedIndex, sliceCount - 1);
}

std::optional<LnbSetting> LnbForOption(int option)
{
    switch (option) {
    case 0:
        return LnbSetting{false, 0, false};
    case 1:
        return LnbSetting{true, 18, false};
    case 2:
        return LnbSetting{true, 18, true};
    case 3:
        return LnbSetting{true, 13, false};
    case 4:
        return LnbSetting{true, 13, true};
    default:
        return std::nullopt;
    }
}

std::optional<std::string> HiddenEditReplacement(const std::string& text)
{
    const std::int32_t value = IntValueOf(text);
    // A text without a number reads as 0 and is therefore replaced too.
    if (value < 80000000 || value > 248000000)
        return "-1";
    return std::nullopt;
}
