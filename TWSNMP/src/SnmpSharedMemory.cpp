/*
 * Keeps one process-wide set of pointers: the shared header base and an input and an output view
 * per session. The static accessors all go through the single instance, and each pointer is loaded
 * and stored on its own. Only addresses are kept here: replacing one does not release the old
 * view.
 */
#include "twsnmp/SnmpSharedMemory.h"

SnmpSharedMemory::SnmpSharedMemory() = default;
SnmpSharedMemory::~SnmpSharedMemory() = default;

SnmpSharedMemory& SnmpSharedMemory::operator=(const SnmpSharedMemory& other)
{
    if (this == &other)
        return *this;
    // Pointers are copied one at a time, so a concurrent setter can leave a mix of old and new
    // values.
    base.store(other.base.load());
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        input[s].store(other.input[s].load());
        output[s].store(other.output[s].load());
    }
    return *this;
}

SnmpSharedMemory& SnmpSharedMemory::GetInstance()
{
    static SnmpSharedMemory instance;
    return instance;
}

TWSNMP_COMBufferHeaderLine* SnmpSharedMemory::GetSharedMemoryBasePointer() { return GetInstance().base.load(); }
void SnmpSharedMemory::SetSharedMemoryBasePointer(TWSNMP_COMBufferHeaderLine* base) { GetInstance().base.store(base); }

// An out-of-range session gives null, as does -1 converted to unsigned; the setters ignore such a
// session without notice.
void* SnmpSharedMemory::GetSharedMemoryInputPointer(unsigned session)
{
    return session < SNMP_MAX_SESSIONS ? GetInstance().input[session].load() : nullptr;
}

void SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned session, void* view)
{
    if (session < SNMP_MAX_SESSIONS)
        GetInstance().input[session].store(view);
}

void* SnmpSharedMemory::GetSharedMemoryOutputPointer(unsigned session)
{
    return session < SNMP_MAX_SESSIONS ? GetInstance().output[session].load() : nullptr;
}

void SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned session, void* view)
{
    if (session < SNMP_MAX_SESSIONS)
        GetInstance().output[session].store(view);
}
