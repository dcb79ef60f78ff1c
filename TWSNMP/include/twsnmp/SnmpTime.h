#pragma once
// A monotonic clock in seconds.
#include "twsnmp/TwsnmpExport.h"

namespace SnmpTime {

// Kept for callers that initialise it first; the clock needs no set-up.
TWSNMP_API void Init();
// Seconds of the monotonic clock (never goes back).
TWSNMP_API double GetTime();

} // namespace SnmpTime
