#pragma once
// Readable failure output for the input controls' messages.
#include "window_logic/InputMessage.h"

#include <ostream>

namespace testsupport {

inline void PrintTo(const InputMessage& m, std::ostream* os)
{
    *os << "{" << m.level << ", \"" << m.text << "\", bar " << m.toStatusBar << ", log " << m.toLog << "}";
}

} // namespace testsupport

// gtest looks PrintTo up in the namespace of InputMessage.
using testsupport::PrintTo;
