/*
 * Gives seconds from a monotonic clock, for intervals rather than calendar dates.
 */
#include "twsnmp/SnmpTime.h"

#include <chrono>

namespace SnmpTime {

void Init() {}

double GetTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace SnmpTime
