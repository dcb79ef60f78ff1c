#pragma once
// Tests never sleep for a fixed time: they poll for what they wait for.
#include <chrono>
#include <functional>

namespace testsupport {

// How long a test waits for what must come: as long as a loaded machine
// takes (a sanitizer build among many tests on every processor). Waiting
// longer costs only the test that fails.
inline constexpr std::chrono::seconds kPatience{60};

// Polls until the condition holds or the deadline passes; returns whether
// it held (checked once more at the deadline).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kPatience,
               std::chrono::milliseconds interval = std::chrono::milliseconds(1));

} // namespace testsupport
