/*
 * Reads the decimal integer at the start of a text, skipping blanks and taking one sign, and tells
 * "no usable number" apart from a real 0 until IntValueOf folds the two together.
 */
#include "window_logic/TuningNumbers.h"

#include <cctype>
#include <limits>

std::optional<std::int32_t> LeadingInt32(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return std::nullopt;
    std::int64_t value = 0;
    // One above the largest 32-bit value, so that the digits of "-2147483648" pass the loop; the
    // same digits without the minus are refused by the range check after it. Stopping here also
    // keeps the 64-bit value from overflowing on long digit runs.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t IntValueOf(std::string_view text) { return LeadingInt32(text).value_or(0); }
