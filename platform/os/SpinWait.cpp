/*
 * Decides once whether spinning can help; an unknown processor count, 0, says no.
 */
#include "os/SpinWait.h"

#include <thread>

namespace os {

bool CanSpin()
{
    static const bool several = std::thread::hardware_concurrency() > 1;
    return several;
}

} // namespace os
