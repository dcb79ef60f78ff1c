/*
 * Reads the machine's clocks through the C library and std::chrono; local-time conversion sits in
 * the base class, so a fake clock need not write its own.
 */
#include "os/Clock.h"

#include <time.h>

namespace os {

bool Clock::ToLocal(std::int64_t t, std::tm& out) const
{
    const std::time_t tt = static_cast<std::time_t>(t);
    return localtime_r(&tt, &out) != nullptr;
}

std::int64_t SystemClock::NowSeconds() const { return static_cast<std::int64_t>(std::time(nullptr)); }

std::chrono::system_clock::time_point SystemClock::Now() const { return std::chrono::system_clock::now(); }

std::uint64_t SystemClock::TickMs() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Fractions of a millisecond are cut off: 2 s and 1999999 ns give 2001.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

const Clock& GetSystemClock()
{
    static const SystemClock* clock = new SystemClock; // outlives every static user
    return *clock;
}

} // namespace os
