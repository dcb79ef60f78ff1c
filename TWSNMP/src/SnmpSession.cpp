/*
 * Finds and frees slots in the session table of the shared memory header. A session is known by
 * its enterprise number, application id and instance; its slot number is the session id. Both
 * functions fetch the header base on each call and do nothing useful while it is null.
 */
#include "twsnmp/SnmpSession.h"

#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpSharedMemory.h"

namespace SnmpSession {

int GetCurrentSnmpSessionId(unsigned short enterprise, char applicationId, char instance)
{
    TWSNMP_COMBufferHeaderLine* h = SnmpSharedMemory::GetSharedMemoryBasePointer();
    if (!h)
        return -1;
    // Unsigned conversion matches the stored bytes: a signed char of -56 compares as 200.
    const auto id = static_cast<std::uint8_t>(applicationId);
    const auto inst = static_cast<std::uint8_t>(instance);
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        if (Shared::Load(h->sessionState[s]) != SESSION_FREE && Shared::Load(h->sessionPen[s]) == enterprise &&
            Shared::Load(h->sessionApId[s]) == id && Shared::Load(h->sessionApInst[s]) == inst)
            return int(s);
    }
    return -1;
}

void FreeSessionId(char session)
{
    TWSNMP_COMBufferHeaderLine* h = SnmpSharedMemory::GetSharedMemoryBasePointer();
    // A negative id such as -1 becomes 255, so the upper bound is the only test needed.
    const auto s = static_cast<std::uint8_t>(session);
    if (!h || s >= SNMP_MAX_SESSIONS)
        return;
    Shared::Store(h->sessionState[s], std::uint8_t(SESSION_FREE));
    Shared::Store(h->sessionPen[s], std::uint16_t(0));
    Shared::Store(h->sessionApId[s], std::uint8_t(0));
    Shared::Store(h->sessionApInst[s], std::uint8_t(0));
    Shared::Store(h->sessionSilence[s], std::uint16_t(0));
}

} // namespace SnmpSession
