/*
 * A settable clock that uses UTC as local time, so results do not depend on the machine's time
 * zone; failLocal makes the conversion fail.
 */
#include "support/FakeClock.h"

#include <ctime>

namespace testsupport {

std::chrono::system_clock::time_point FakeClock::Now() const
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(now.load()));
}

bool FakeClock::ToLocal(std::int64_t t, std::tm& out) const
{
    if (failLocal)
        return false;
    const std::time_t tt = static_cast<std::time_t>(t);
    return gmtime_r(&tt, &out) != nullptr;
}

} // namespace testsupport
