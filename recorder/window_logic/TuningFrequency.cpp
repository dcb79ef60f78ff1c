/*
 * Reads, limits and formats tuner frequencies. TunerFrequencyFor looks up the range of a device
 * type and passes it to ParseFrequency, which works in kHz and returns the value, the rewritten
 * field text and the messages for the operator. Bad input never stops it: it falls back to a limit
 * and says so in a message.
 */
#include "window_logic/TuningFrequency.h"

#include "core/DeviceTypes.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Printf(const char* format, std::int32_t a, std::int32_t b = 0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

} // namespace

std::optional<FrequencyRange> FrequencyRangeFor(std::int32_t deviceType)
{
    // The group checks come before the switch, so a type that belongs to one of these groups gets
    // the group's range.
    if (IsSatelliteTuner(deviceType))
        return FrequencyRange{950, 2150};
    if (deviceType == device_types::kAtscQamTuner || IsChannelPlanTuner(deviceType))
        return FrequencyRange{50, 860};
    switch (deviceType) {
    case 236:
        return FrequencyRange{44, 1002};
    case 238:
        return FrequencyRange{45, 1002};
    case 331:
        return FrequencyRange{42, 3220};
    case 2131:
        return FrequencyRange{42, 870};
    case 2136:
    case 2139:
        return FrequencyRange{54, 1002};
    case 2138:
        return FrequencyRange{42, 880};
    default:
        return std::nullopt;
    }
}

// Both parts are padded to three digits: 50050 kHz gives "050.050".
std::string FormatFrequencyKHz(std::int32_t kHz) { return Printf("%.3d.%.3d", kHz / 1000, kHz % 1000); }

std::string FormatStoredFrequencyKHz(std::int32_t kHz) { return FormatFrequencyKHz(kHz < 0 ? 0 : kHz); }

ParsedFrequency ParseFrequency(const std::string& input, std::int32_t minMhz, std::int32_t maxMhz)
{
    ParsedFrequency out;
    // Only this exact text stands for the default. "0" or an empty field is read as zero and
    // raised to the minimum.
    const std::string text = input == "000.000" ? "557.143" : input;
    // Whole MHz stop growing far above any range, so a long digit run cannot overflow.
    constexpr std::int64_t kWholeCap = 10'000'000;
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int decimals = 0;
    bool inFraction = false;
    const char* badText = nullptr;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (!inFraction) {
                whole = std::min(whole * 10 + (c - '0'), kWholeCap);
                continue;
            }
            // Reading stops at the fourth decimal, so what follows is not checked: "557.1439x"
            // gives 557.143 with this warning and no error.
            if (decimals == 3) {
                out.messages.push_back(
                    {LOG_WARN, "Maximum 3 decimals can be entered for frequency. Truncating set value.", true, true});
                break;
            }
            fraction = fraction * 10 + (c - '0');
            ++decimals;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            badText = c == '.' ? "Error: the frequency setting can only contain one '.' character. Using the "
                                 "minimum frequency %d MHz"
                               : "Error: the frequency setting can only contain numeric or '.' characters. Using "
                                 "the minimum frequency %d MHz";
            break;
        }
    }
    // Scales the decimals to thousandths: "557.1" has the fraction 1 with one decimal, which
    // becomes 100 and gives 557100 kHz.
    for (int d = decimals; d < 3; ++d)
        fraction *= 10;
    // A capped whole part still makes about 10'000'000'000 kHz, so the value stays in 64 bits
    // until it has been limited.
    std::int64_t kHz = whole * 1000 + fraction;
    if (badText) {
        out.messages.push_back({LOG_ALARM, Printf(badText, minMhz), false, true});
        out.messages.push_back(
            {LOG_ALARM, Printf("Wrong frequency setting. Using minimum: %d MHz", minMhz), true, false});
        // Drops the digits read before the bad character. The minimum then passes the range check
        // below, so the message naming the frequency set follows the two alarms.
        kHz = std::int64_t{minMhz} * 1000;
    }
    // Both limits belong to the range, so exactly the minimum or maximum brings no warning.
    if (kHz < std::int64_t{minMhz} * 1000) {
        out.messages.push_back(
            {LOG_WARN, Printf("Frequency setting is too low. Using minimum: %d MHz", minMhz), true, true});
        kHz = std::int64_t{minMhz} * 1000;
    } else if (kHz > std::int64_t{maxMhz} * 1000) {
        out.messages.push_back(
            {LOG_WARN, Printf("Frequency setting is too high. Using maximum: %d MHz", maxMhz), true, true});
        kHz = std::int64_t{maxMhz} * 1000;
    } else {
        const auto k = static_cast<std::int32_t>(kHz);
        out.messages.push_back({LOG_INFO, Printf("Setting frequency to %d.%.3d MHz", k / 1000, k % 1000), true, true});
    }
    out.kHz = static_cast<std::int32_t>(kHz);
    // Built from the limited value, so the field shows what will be tuned: "60" becomes "060.000"
    // if the range allows it.
    out.text = FormatFrequencyKHz(out.kHz);
    return out;
}

ParsedFrequency TunerFrequencyFor(std::int32_t deviceType, const std::string& text)
{
    if (const auto range = FrequencyRangeFor(deviceType))
        return ParseFrequency(text, range->minMhz, range->maxMhz);
    return {-1, text, {}};
}
