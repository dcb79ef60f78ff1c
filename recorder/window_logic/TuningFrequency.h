#pragma once
// The frequency field of a tuner input: the per-device range, the parser of
// the operator's text in MHz, and the frequency as shown and as tuned.
#include "window_logic/InputDeviceGroups.h"
#include "window_logic/InputMessage.h"

#include <cstdint>
#include <optional>
#include <string>

struct FrequencyRange {
    std::int32_t minMhz = 0;
    std::int32_t maxMhz = 0;
    friend bool operator==(const FrequencyRange&, const FrequencyRange&) = default;
};

// Range of a tuner type; nothing for the IP types and for types without one.
std::optional<FrequencyRange> FrequencyRangeFor(std::int32_t deviceType);

// "%.3d.%.3d": whole MHz and thousandths of a stored kHz value.
std::string FormatFrequencyKHz(std::int32_t kHz);
// The field for a stored frequency. Below zero nothing was ever tuned (a fresh
// profile holds -1): the field shows "000.000", which the parser takes as its
// default frequency, instead of "000.-001", which it refuses.
std::string FormatStoredFrequencyKHz(std::int32_t kHz);
// What the tuner is given: kHz x 1000 in 64 bits (3220 MHz does not fit 32).
constexpr std::int64_t FrequencyHz(std::int32_t kHz) { return std::int64_t{kHz} * 1000; }

struct ParsedFrequency {
    std::int32_t kHz = 0;
    std::string text; // the field rewritten from kHz
    InputMessages messages;
};
// Reads a frequency in MHz with up to three decimals, clamped to the range;
// text the parser cannot read gives the minimum.
ParsedFrequency ParseFrequency(const std::string& text, std::int32_t minMhz, std::int32_t maxMhz);

// The frequency to tune for the field's text on a tuner type: the parsed
// value for a type with a range, -1 kHz (text kept) for a type without one.
ParsedFrequency TunerFrequencyFor(std::int32_t deviceType, const std::string& text);
