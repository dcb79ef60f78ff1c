#pragma once
// The process's views of the shared areas: main, and IN and OUT per session.
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/TwsnmpExport.h"

#include <atomic>

class TWSNMP_API SnmpSharedMemory {
public:
    ~SnmpSharedMemory();
    SnmpSharedMemory& operator=(const SnmpSharedMemory& other);

    static SnmpSharedMemory& GetInstance();

    static TWSNMP_COMBufferHeaderLine* GetSharedMemoryBasePointer();
    static void SetSharedMemoryBasePointer(TWSNMP_COMBufferHeaderLine* base);
    // session must be 0..15; any other number reads null and stores nothing.
    static void* GetSharedMemoryInputPointer(unsigned session);
    static void SetSharedMemoryInputPointer(unsigned session, void* view);
    static void* GetSharedMemoryOutputPointer(unsigned session);
    static void SetSharedMemoryOutputPointer(unsigned session, void* view);

private:
    SnmpSharedMemory();
    SnmpSharedMemory(const SnmpSharedMemory&) = delete;

    // Set by one thread and read by others: atomic, not locked.
    std::atomic<TWSNMP_COMBufferHeaderLine*> base{nullptr};
    std::atomic<void*> input[SNMP_MAX_SESSIONS]{};
    std::atomic<void*> output[SNMP_MAX_SESSIONS]{};
};
