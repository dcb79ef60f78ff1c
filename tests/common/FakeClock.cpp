/*
 * Turns calendar fields into epoch seconds with timegm and back with gmtime_r; neither applies the
 * machine's time zone, so ToLocal gives back the in-range fields SetLocal was given.
 */
#include "common/FakeClock.h"

#include <ctime>

namespace testsupport {

void FakeClock::SetLocal(int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 18;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Moves the wall time only, not the ticks; timegm normalizes, so hour 24 becomes midnight on
    // the 19th.
    now = static_cast<std::int64_t>(timegm(&tm));
}

std::chrono::system_clock::time_point FakeClock::Now() const
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(now.load()));
}

bool FakeClock::ToLocal(std::int64_t t, std::tm& out) const
{
    // The forced failure leaves out untouched.
    if (failLocal)
        return false;
    const std::time_t tt = static_cast<std::time_t>(t);
    return gmtime_r(&tt, &out) != nullptr;
}

std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    // tm counts months from 0, so December, 12, is stored as 11.
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&tm));
}

} // namespace testsupport
