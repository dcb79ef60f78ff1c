#pragma once
// The ring rules shared by the main, IN and OUT rings. `area` is the start
// of a mapped 1 MiB area: its slot 0 begins with the read and write index.
// Index loads of the other side are acquire, own index stores are release,
// so a record is copied whole before the other side can see it.
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/TwsnmpExport.h"

#include <cstdint>

namespace SnmpRing {

enum class RingResult {
    Ok,
    Empty,
    Full,
    Corrupt, // an index outside 1..1023: nothing was read or written
};

// 1023 is followed by 1.
TWSNMP_API std::uint16_t Next(std::uint16_t index);
TWSNMP_API bool IsValidIndex(std::uint16_t index);

TWSNMP_API std::uint16_t LoadReadIndex(const void* area);
TWSNMP_API std::uint16_t LoadWriteIndex(const void* area);
TWSNMP_API void StoreReadIndex(void* area, std::uint16_t index);
TWSNMP_API void StoreWriteIndex(void* area, std::uint16_t index);

// Empty, Full, Ok (holds records and has room) or Corrupt.
TWSNMP_API RingResult State(const void* area);
TWSNMP_API bool IsEmpty(const void* area); // Corrupt counts as empty
TWSNMP_API bool IsFull(const void* area);  // Corrupt counts as full
// Records waiting (0 when corrupt).
TWSNMP_API unsigned Count(const void* area);

// Copies the record into the slot at the write index, then advances it.
TWSNMP_API RingResult Write(void* area, const SnmpLinkRecord& record);
// Copies the slot at the read index, then advances it.
TWSNMP_API RingResult Read(void* area, SnmpLinkRecord& out);

// The slot of a ring index (1..1023), or nullptr for any other index.
TWSNMP_API SnmpLinkRecord* Slot(void* area, std::uint16_t index);
TWSNMP_API const SnmpLinkRecord* Slot(const void* area, std::uint16_t index);

// Both indices to 1 (an empty ring).
TWSNMP_API void Reset(void* area);
// For the reader of a ring whose indices were found out of range: drops what
// cannot be trusted and leaves a valid, empty ring.
TWSNMP_API void Repair(void* area);

} // namespace SnmpRing
