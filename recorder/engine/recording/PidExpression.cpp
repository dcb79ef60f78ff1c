/*
 * Turns a typed list of PIDs and ranges into a table in one pass over the characters. Two flags
 * carry the state: expectNew says that no digit of the current number has come yet, and inRange
 * that a lower bound is waiting in lo. A blank completes an entry, a hyphen turns the number
 * before it into a lower bound, and the first error drops the whole table.
 */
#include "engine/recording/PidExpression.h"

#include <algorithm>

namespace {

// Large enough to tell any accumulated number above kMaxPid; it never wraps.
constexpr std::uint32_t kNumberCap = 1000000;

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

PidExpressionResult ParsePidExpression(std::string_view expression)
{
    PidExpressionResult result;
    bool expectNew = true;
    bool inRange = false;
    std::uint32_t number = 0;
    std::uint16_t lo = 0;

    // Entries already added are dropped, but the count of skipped characters stays for the caller
    // to report.
    auto refuse = [&result](PidRefusal why = PidRefusal::Form) {
        result.accepted = false;
        result.refusal = why;
        result.ranges.clear();
        return result;
    };
    // The reason when the entry cannot be added.
    auto add = [&result](std::uint32_t first, std::uint32_t last) {
        if (first > kMaxPid || last > kMaxPid)
            return PidRefusal::PidTooLarge;
        if (result.ranges.size() >= kMaxPidRanges)
            return PidRefusal::TooManyEntries;
        result.ranges.push_back({static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)});
        return PidRefusal::None;
    };

    // One blank more, so that the last number is ended.
    const std::size_t n = expression.size() + 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = i < expression.size() ? static_cast<unsigned char>(expression[i]) : ' ';
        if (c >= '0' && c <= '9') {
            const std::uint32_t digit = c - '0';
            if (expectNew) {
                number = digit;
                expectNew = false;
            } else {
                // Skipped characters leave expectNew false, so 1x2 is read as 12.
                number = std::min(number * 10 + digit, kNumberCap);
            }
            continue;
        }
        if (inRange) {
            if ((c == ' ' || c == '-') && expectNew)
                return refuse();
            if (c == ' ') {
                // For 101-120 the hyphen stored 101 in lo, and this blank adds the pair.
                if (const PidRefusal why = add(lo, number); why != PidRefusal::None)
                    return refuse(why);
                expectNew = true;
                inRange = false;
                continue;
            }
        } else {
            if (c == '-') {
                if (expectNew)
                    return refuse();
                // Tested before the cast to 16 bits, which would turn 65636 into 100.
                if (number > kMaxPid)
                    return refuse(PidRefusal::PidTooLarge);
                lo = static_cast<std::uint16_t>(number);
                expectNew = true;
                inRange = true;
                continue;
            }
            if (c == ' ') {
                if (!expectNew) {
                    if (const PidRefusal why = add(number, number); why != PidRefusal::None)
                        return refuse(why);
                    expectNew = true;
                }
                continue;
            }
        }
        // Anything else is skipped; a multi-byte character counts once.
        if (!IsUtf8Continuation(c))
            ++result.unexpectedCharacters;
    }
    // Empty or blank input also ends here, accepted with no ranges.
    result.accepted = true;
    return result;
}
