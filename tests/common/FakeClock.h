#pragma once
// A clock that tests set by hand; local time is UTC, so that results do not
// depend on the machine's time zone.
#include <atomic>
#include <cstdint>

#include "os/Clock.h"

namespace testsupport {

// Seconds since the epoch of a UTC date and time.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second);

class FakeClock final : public os::Clock {
public:
    // By default a fixed moment (2027-01-15) and a tick count far from 0.
    explicit FakeClock(std::int64_t seconds = 1'800'000'000, std::uint64_t tickMs = 1'000'000)
        : now(seconds),
          ticks(tickMs)
    {
    }

    void Set(std::int64_t seconds) { now = seconds; }
    // 2026-12-18 at the given local hour, minute and second.
    void SetLocal(int hour, int minute, int second);
    // A step of the wall clock alone (as when the system time is set).
    void Advance(std::int64_t seconds) { now += seconds; }
    // Time goes on: the wall and the monotonic clock move together.
    void Elapse(std::int64_t seconds)
    {
        now += seconds;
        ticks += static_cast<std::uint64_t>(seconds) * 1000;
    }
    // Elapse up to a later wall time.
    void ElapseTo(std::int64_t seconds) { Elapse(seconds - now); }
    void SetTickMs(std::uint64_t ms) { ticks = ms; }
    // From now on every read of the ticks finds them ms later: time runs on
    // inside a call that reads the clock as it works.
    void AdvanceTicksOnEachRead(std::uint64_t ms) { tickStep = ms; }
    void AdvanceTicks(std::uint64_t ms) { ticks += ms; }
    void FailLocalTime(bool fail) { failLocal = fail; }

    std::int64_t NowSeconds() const override { return now; }
    std::chrono::system_clock::time_point Now() const override;
    std::uint64_t TickMs() const override { return ticks.fetch_add(tickStep) + tickStep; }
    bool ToLocal(std::int64_t t, std::tm& out) const override;

private:
    std::atomic<std::int64_t> now;
    mutable std::atomic<std::uint64_t> ticks;
    std::atomic<std::uint64_t> tickStep{0};
    std::atomic<bool> failLocal{false};
};

} // namespace testsupport
