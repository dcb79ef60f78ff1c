#pragma once
// Wall time, monotonic ticks and local time behind one interface, so that
// every part that reads the clock can be given a fake one in tests.
#include <chrono>
#include <cstdint>
#include <ctime>

namespace os {

class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since 1970-01-01 UTC (the C library's 64-bit time).
    virtual std::int64_t NowSeconds() const = 0;
    // Wall time with sub-second precision.
    virtual std::chrono::system_clock::time_point Now() const = 0;
    // Monotonic milliseconds since an arbitrary start; never goes back.
    virtual std::uint64_t TickMs() const = 0;
    // Broken-down local time of t; false when it cannot be converted.
    virtual bool ToLocal(std::int64_t t, std::tm& out) const;

    // Local time of NowSeconds().
    bool LocalNow(std::tm& out) const { return ToLocal(NowSeconds(), out); }
};

// The machine's clock: time(), CLOCK_MONOTONIC and localtime_r.
class SystemClock final : public Clock {
public:
    std::int64_t NowSeconds() const override;
    std::chrono::system_clock::time_point Now() const override;
    std::uint64_t TickMs() const override;
};

// The process-wide system clock (never destroyed).
const Clock& GetSystemClock();

} // namespace os
