#include "twsnmp/SnmpSharedMemory.h"

SnmpSharedMemory::SnmpSharedMemory() = default;
SnmpSharedMemory::~SnmpSharedMemory() = default;

SnmpSharedMemory& SnmpSharedMemory::operator=(const SnmpSharedMemory& other)
{
    if (this == &other)
        return *this;
    base_.store(other.base_.load());
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        input_[s].store(other.input_[s].load());
        output_[s].store(other.output_[s].load());
    }
    return *this;
}

SnmpSharedMemory& SnmpSharedMemory::GetInstance()
{
    static SnmpSharedMemory instance;
    return instance;
}

TWSNMP_COMBufferHeaderLine* SnmpSharedMemory::GetSharedMemoryBasePointer() { return GetInstance().base_.load(); }
void SnmpSharedMemory::SetSharedMemoryBasePointer(TWSNMP_COMBufferHeaderLine* base) { GetInstance().base_.store(base); }

void* SnmpSharedMemory::GetSharedMemoryInputPointer(unsigned session)
{
    return session < SNMP_MAX_SESSIONS ? GetInstance().input_[session].load() : nullptr;
}

void SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned session, void* view)
{
    if (session < SNMP_MAX_SESSIONS)
        GetInstance().input_[session].store(view);
}

void* SnmpSharedMemory::GetSharedMemoryOutputPointer(unsigned session)
{
    return session < SNMP_MAX_SESSIONS ? GetInstance().output_[session].load() : nullptr;
}

void SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned session, void* view)
{
    if (session < SNMP_MAX_SESSIONS)
        GetInstance().output_[session].store(view);
}
