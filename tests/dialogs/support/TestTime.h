#pragma once
// The local time the merge tests press "Merge" at: 2025-06-14 20:30:00.
#include <ctime>

namespace testsupport {

inline std::tm MergePressTime()
{
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 5;
    t.tm_mday = 14;
    t.tm_hour = 20;
    t.tm_min = 30;
    t.tm_isdst = -1;
    return t;
}

} // namespace testsupport
