#pragma once
// A text that a handler of the input controls gives the operator: where it
// goes (status bar, message log or both) and at which level it is logged.
#include "engine/threads/ReportMessage.h"

#include <string>
#include <vector>

struct InputMessage {
    LogLevel level = LOG_INFO;
    std::string text;
    bool toStatusBar = false;
    bool toLog = false;
    friend bool operator==(const InputMessage&, const InputMessage&) = default;
};

using InputMessages = std::vector<InputMessage>;
