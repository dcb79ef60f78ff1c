#pragma once
// The syntax check of the PID filtering dialog: blank-separated decimal
// numbers and "lo-hi" ranges. It checks the form only; the worker's parser
// decides on the values.
#include <string>
#include <string_view>

struct PidExpressionCheck {
    bool correct = false;
    std::string error; // the operator's message when not correct
};

PidExpressionCheck CheckPidExpression(std::string_view expression);
