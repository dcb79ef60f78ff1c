#pragma once
// The PID expression typed in the PID filtering dialog: decimal PIDs and
// lo-hi ranges separated by blanks, e.g. "101-120 3560 4500-4600".

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct PidRange {
    std::uint16_t lo = 0; // inclusive
    std::uint16_t hi = 0; // inclusive
    friend bool operator==(const PidRange&, const PidRange&) = default;
};

inline constexpr std::size_t kMaxPidRanges = 256;
inline constexpr unsigned kMaxPid = 8191;
inline constexpr std::uint16_t kNullPid = 0x1FFF;

inline constexpr const char* kPidExpressionRefusedText = "Not a correct expression!";
inline constexpr const char* kPidUnexpectedCharacterText = "Unexpected character. Please check your expression";

enum class PidRefusal { None, Form, PidTooLarge, TooManyEntries };

struct PidExpressionResult {
    bool accepted = false;                 // false: the expression is refused as a whole
    PidRefusal refusal = PidRefusal::None; // why, when refused
    std::vector<PidRange> ranges;          // the table when accepted (at most kMaxPidRanges)
    int unexpectedCharacters = 0;          // characters skipped; each is reported to the operator
};

// Pure parse; reports nothing. An expression is refused when a "-" has no
// number before it, a blank or "-" follows a "-" directly, a PID is above
// kMaxPid, or it holds more than kMaxPidRanges entries.
PidExpressionResult ParsePidExpression(std::string_view expression);
