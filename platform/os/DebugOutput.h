#pragma once
// Debugger output (OutputDebugString on the original platform) goes to
// standard error. Tests can catch it with a sink of their own.
#include <functional>
#include <string_view>

namespace os {

// Writes the text as it is (no line break added).
void DebugOutput(std::string_view text);

// printf-style formatting into DebugOutput; output beyond 4 KiB is cut.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the destination of DebugOutput; an empty function restores
// standard error. Returns the previous sink (empty for standard error).
using DebugSink = std::function<void(std::string_view)>;
DebugSink SetDebugSink(DebugSink sink);

} // namespace os
