#pragma once
// Tests never sleep for a fixed time: they poll for what they wait for.
#include <chrono>
#include <functional>

namespace testsupport {

// Polls until the condition holds or the deadline passes; returns whether
// it held (checked once more at the deadline).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::milliseconds(10000),
               std::chrono::milliseconds interval = std::chrono::milliseconds(1));

} // namespace testsupport
