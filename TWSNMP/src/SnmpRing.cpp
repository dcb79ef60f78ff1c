/*
 * A ring of fixed-size record slots in a shared area, for one writer and one reader at a time. The
 * writer alone advances the write index and the reader alone the read index, so normal traffic
 * needs no lock between the two. Each side copies its record first and moves its index afterwards
 * with a release store, which the other side's acquire load pairs with. Indexes come from shared
 * memory, so they are checked before they are used to address a slot.
 */
#include "twsnmp/SnmpRing.h"

#include <atomic>
#include <cstring>

namespace SnmpRing {
namespace {

std::uint16_t& Field(void* area, std::size_t offset)
{
    return *reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(area) + offset);
}

std::uint16_t LoadAcquire(const void* area, std::size_t offset)
{
    // The const is cast away only because atomic_ref needs a mutable object; nothing is written.
    return std::atomic_ref<std::uint16_t>(Field(const_cast<void*>(area), offset)).load(std::memory_order_acquire);
}

void StoreRelease(void* area, std::size_t offset, std::uint16_t v)
{
    std::atomic_ref<std::uint16_t>(Field(area, offset)).store(v, std::memory_order_release);
}

} // namespace

// Wraps after the last slot. An index past the end also returns to the first.
std::uint16_t Next(std::uint16_t index) { return index >= SNMP_RING_LAST ? SNMP_RING_FIRST : index + 1; }

bool IsValidIndex(std::uint16_t index) { return index >= SNMP_RING_FIRST && index <= SNMP_RING_LAST; }

std::uint16_t LoadReadIndex(const void* area) { return LoadAcquire(area, offsetof(SnmpRingHeader, readIndex)); }
std::uint16_t LoadWriteIndex(const void* area) { return LoadAcquire(area, offsetof(SnmpRingHeader, writeIndex)); }
void StoreReadIndex(void* area, std::uint16_t index) { StoreRelease(area, offsetof(SnmpRingHeader, readIndex), index); }
void StoreWriteIndex(void* area, std::uint16_t index)
{
    StoreRelease(area, offsetof(SnmpRingHeader, writeIndex), index);
}

RingResult State(const void* area)
{
    const std::uint16_t r = LoadReadIndex(area);
    const std::uint16_t w = LoadWriteIndex(area);
    if (!IsValidIndex(r) || !IsValidIndex(w))
        return RingResult::Corrupt;
    // Equal indexes mean empty, so a full ring must look different: one slot stays unused, and the
    // ring is full when one more write would make the indexes equal.
    if (r == w)
        return RingResult::Empty;
    if (r == Next(w))
        return RingResult::Full;
    return RingResult::Ok;
}

bool IsEmpty(const void* area)
{
    const RingResult s = State(area);
    // A corrupt ring counts as empty here and as full in IsFull, so neither a reader nor a writer
    // goes ahead on it.
    return s == RingResult::Empty || s == RingResult::Corrupt;
}

bool IsFull(const void* area)
{
    const RingResult s = State(area);
    return s == RingResult::Full || s == RingResult::Corrupt;
}

unsigned Count(const void* area)
{
    const std::uint16_t r = LoadReadIndex(area);
    const std::uint16_t w = LoadWriteIndex(area);
    if (!IsValidIndex(r) || !IsValidIndex(w))
        return 0;
    // After a wrap the ring's size is added, which is SNMP_RING_LAST when indexes start at 1. With
    // a last index of 10, read 9 and write 2, slots 9, 10 and 1 are waiting: 2 + 10 - 9 = 3.
    return w >= r ? unsigned(w - r) : unsigned(w + SNMP_RING_LAST - r);
}

SnmpLinkRecord* Slot(void* area, std::uint16_t index)
{
    if (!IsValidIndex(index))
        return nullptr;
    // The offset counts from the start of the area, where the header lies, not from the first
    // slot.
    return reinterpret_cast<SnmpLinkRecord*>(static_cast<std::uint8_t*>(area) + std::size_t(index) * SNMP_SLOT_SIZE);
}

const SnmpLinkRecord* Slot(const void* area, std::uint16_t index) { return Slot(const_cast<void*>(area), index); }

RingResult Write(void* area, const SnmpLinkRecord& record)
{
    const std::uint16_t r = LoadReadIndex(area);
    // Only this writer changes the write index: the plain load is its own value.
    const std::uint16_t w = LoadWriteIndex(area);
    if (!IsValidIndex(r) || !IsValidIndex(w))
        return RingResult::Corrupt;
    if (r == Next(w))
        return RingResult::Full;
    // The record must be complete before the index moves: the reader may take the slot as soon as
    // it sees the new index.
    std::memcpy(Slot(area, w), &record, sizeof record);
    StoreWriteIndex(area, Next(w));
    return RingResult::Ok;
}

RingResult Read(void* area, SnmpLinkRecord& out)
{
    const std::uint16_t w = LoadWriteIndex(area);
    const std::uint16_t r = LoadReadIndex(area);
    if (!IsValidIndex(r) || !IsValidIndex(w))
        return RingResult::Corrupt;
    if (r == w)
        return RingResult::Empty;
    // Copied out before the index moves, because that hands the slot back to the writer for reuse.
    std::memcpy(&out, Slot(area, r), sizeof out);
    StoreReadIndex(area, Next(r));
    return RingResult::Ok;
}

// Sets the indexes of both sides, so neither may be using the ring meanwhile.
void Reset(void* area)
{
    StoreReadIndex(area, SNMP_RING_FIRST);
    StoreWriteIndex(area, SNMP_RING_FIRST);
}

void Repair(void* area)
{
    // Moving the read index up to a valid write index drops the unread records but leaves the
    // writer's position alone. Only an invalid write index forces a full reset.
    const std::uint16_t w = LoadWriteIndex(area);
    if (IsValidIndex(w)) {
        StoreReadIndex(area, w);
        return;
    }
    Reset(area);
}

} // namespace SnmpRing
