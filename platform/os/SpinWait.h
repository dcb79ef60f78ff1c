#pragma once
// A short watch of a condition that another thread (or process) is about to
// make true, before a sleep: on a virtual machine the wake-up of an idle
// processor costs far more than the microseconds such an answer takes. Only
// ever bounded, and only where something just happened; on a single
// processor it never spins, since the other side could not run meanwhile.
#include <chrono>
#include <thread>

namespace os {

bool CanSpin();

// True as soon as `ready()` is; false after `limit` (at once when spinning
// cannot help).
template <class Ready>
bool SpinUntil(std::chrono::microseconds limit, Ready&& ready)
{
    if (limit.count() <= 0 || !CanSpin())
        return ready();
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready())
            return true;
        // The thread just woken (the window's, the recorder's) is often
        // queued on this very processor: a yield lets it run at once.
        std::this_thread::yield();
        if (std::chrono::steady_clock::now() >= end)
            return ready();
    }
}

} // namespace os
