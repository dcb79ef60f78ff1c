/*
 * Polls a condition on the calling thread against the steady clock, so a change of the system time
 * cannot shorten or stretch the wait.
 */
#include "common/WaitUntil.h"

#include <thread>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
               std::chrono::milliseconds interval)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

} // namespace testsupport
