/*
 * Gives the whole process one time in nanoseconds, from the steady clock or, in manual mode, from
 * a counter that Advance moves; mode and counter are atomics shared by all threads.
 */
#include "SimClock.h"

#include <atomic>
#include <thread>

namespace vzsim {
namespace {
std::atomic<bool> gManual{false};
std::atomic<std::int64_t> gManualNs{1'000'000'000};

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

std::int64_t SimClock::NowNs()
{
    return gManual.load(std::memory_order_acquire) ? gManualNs.load(std::memory_order_acquire) : SteadyNs();
}

bool SimClock::Manual() { return gManual.load(std::memory_order_acquire); }

void SimClock::SetManual(bool manual)
{
    // Switching keeps time monotonic for whoever computed against the old clock.
    if (manual && !gManual.load())
        gManualNs.store(SteadyNs());
    // Stored last with release order, so whoever sees manual mode on also sees the start time
    // stored above.
    gManual.store(manual, std::memory_order_release);
}

void SimClock::Advance(std::int64_t ns)
{
    // Zero and negative steps are ignored: Advance does not turn time back.
    if (ns > 0)
        gManualNs.fetch_add(ns, std::memory_order_acq_rel);
}

void SimClock::SleepNs(std::int64_t ns)
{
    if (Manual() || ns <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

} // namespace vzsim
