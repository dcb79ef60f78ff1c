#pragma once
// The check of the PID filtering dialog: blank-separated decimal numbers and
// "lo-hi" ranges, and then what the worker's parser would refuse (a PID above
// 8191, too many entries), so that the dialog never stores a list the worker
// will not filter by.
#include <string>
#include <string_view>

struct PidExpressionCheck {
    bool correct = false;
    std::string error; // the operator's message when not correct
};

inline constexpr const char* kPidTooLargeText = "A PID cannot be above 8191. Please check your expression";
inline constexpr const char* kPidTooManyEntriesText = "A maximum of 256 PIDs and PID ranges is supported";

PidExpressionCheck CheckPidExpression(std::string_view expression);
