#pragma once
// Session slots of the main header that SnmpSharedMemory points to.
#include "twsnmp/TwsnmpExport.h"

namespace SnmpSession {

// First slot holding (enterprise, id, instance) with a non-zero state, or -1
// (also -1 when no main area is mapped).
TWSNMP_API int GetCurrentSnmpSessionId(unsigned short enterprise, char applicationId, char instance);
// Zeroes the slot's enterprise, ids, state and silence; nothing without a
// mapped main area or for a session outside 0..15.
TWSNMP_API void FreeSessionId(char session);

} // namespace SnmpSession
