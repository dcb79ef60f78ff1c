#include "engine/recording/RawByteBuffer.h"

#include "os/VirtualMemory.h"

#include <algorithm>

namespace {
// Larger rings (with their spare chunk) would overflow the 32-bit byte counts.
constexpr std::int32_t kMaxChunks = INT32_MAX / RawByteBuffer::kChunkSize - 1;
} // namespace

void RawByteBuffer::Cursor::Advance(std::int64_t n)
{
    if (pos + n < end)
        pos += n;
    else
        pos = begin + (pos + n - end);
}

RawByteBuffer::RawByteBuffer(std::int32_t nChunks) : RawByteBuffer(nChunks, os::SystemVirtualMemory()) {}

RawByteBuffer::RawByteBuffer(std::int32_t nChunks, os::VirtualMemoryAllocator& allocatorToUse)
    : allocator(allocatorToUse)
{
    Allocate(std::clamp(nChunks, 1, kMaxChunks));
}

RawByteBuffer::~RawByteBuffer()
{
    if (base)
        allocator.Free(base, static_cast<std::size_t>(capacity));
}

void RawByteBuffer::Allocate(std::int32_t n)
{
    int err = 0;
    for (std::int32_t k = 0; k < 10; ++k) {
        const std::int32_t chunks = n - (k * n) / 10;
        chunkCount = chunks;
        // One chunk more than counted: a read needs a whole chunk free, so
        // the ring holds the size asked for before it refuses one.
        capacity = (chunks + 1) * chunkSize;
        base = static_cast<std::uint8_t*>(allocator.Allocate(static_cast<std::size_t>(capacity), &err));
        if (base)
            break;
    }
    allocError = base ? 0 : static_cast<std::uint32_t>(err);
    writeCursor = Cursor{base, base, base ? base + capacity : nullptr};
    readCursor = writeCursor;
}

std::int32_t RawByteBuffer::FreeBytesLocked() const
{
    if (!base)
        return 0;
    const std::int64_t used = std::int64_t{filledBytes} + tailGap + heldAcrossReset.length;
    const std::int64_t free = capacity - used;
    if (free < 0 || free > capacity)
        return 0;
    return static_cast<std::int32_t>(free);
}

std::int32_t RawByteBuffer::GetFreeBytes()
{
    std::lock_guard guard(lock);
    return FreeBytesLocked();
}

std::int32_t RawByteBuffer::TailGap()
{
    std::lock_guard guard(lock);
    return tailGap;
}

std::uint8_t* RawByteBuffer::GetWriteBuffer(std::int32_t& length, std::int32_t need)
{
    length = 0;
    std::lock_guard guard(lock);
    offerSize = std::max(need, chunkSize);
    std::uint8_t* space = OfferLocked();
    // A read of more than half the ring may find no room after a wrap even
    // when the ring is empty: an empty ring starts again at its base.
    if (!space && filled.empty() && !heldAcrossReset.pointer && base) {
        readCursor.pos = base;
        writeCursor.pos = base;
        tailGap = 0;
        space = OfferLocked();
    }
    if (space)
        length = offerSize;
    return space;
}

RawByteBuffer::Placement RawByteBuffer::PlaceLocked() const
{
    const std::int64_t free = FreeBytesLocked();
    if (free < offerSize)
        return {};
    const std::int64_t room = writeCursor.end - writeCursor.pos;
    if (room >= offerSize)
        return {writeCursor.pos, false, 0};
    // What the wrap leaves at the end counts as used until the consumer wraps
    // too, in place of any gap before.
    const std::int64_t freeAfterWrap = free + tailGap - room;
    return {freeAfterWrap < offerSize ? nullptr : base, true, static_cast<std::int32_t>(room)};
}

std::uint8_t* RawByteBuffer::OfferLocked()
{
    const Placement place = PlaceLocked();
    if (place.wraps) {
        writeCursor.pos = base;
        tailGap = place.gap; // also when no space follows: the wrap stays done
    }
    return place.at;
}

void RawByteBuffer::Commit(std::uint8_t* pointer, std::int32_t length)
{
    if (!pointer || length <= 0)
        return;
    std::lock_guard guard(lock);
    if (pointer != writeCursor.pos)
        return;
    length = std::min(length, offerSize);
    filled.push_back(Block{pointer, length});
    writeCursor.Advance(length);
    filledBytes += length;
}

void RawByteBuffer::DropHeldAcrossResetLocked()
{
    readCursor.pos = heldAcrossReset.pointer;
    readCursor.Advance(heldAcrossReset.length);
    heldAcrossReset = Block{nullptr, 0};
}

std::uint8_t* RawByteBuffer::Peek(std::int32_t& length, std::uint32_t* resets)
{
    std::lock_guard guard(lock);
    if (resets)
        *resets = resetCount;
    // A new peek means the consumer is done with whatever it held before.
    if (heldAcrossReset.pointer)
        DropHeldAcrossResetLocked();
    if (filled.empty()) {
        held = Block{nullptr, 0};
        length = 0;
        return nullptr;
    }
    held = filled.front();
    length = held.length;
    return held.pointer;
}

void RawByteBuffer::Release()
{
    std::lock_guard guard(lock);
    held = Block{nullptr, 0};
    // The block the consumer held when the buffer was reset is not in the
    // list any more: releasing it must not drop a block committed since.
    if (heldAcrossReset.pointer) {
        DropHeldAcrossResetLocked();
        return;
    }
    if (filled.empty())
        return;
    std::uint8_t* const previous = readCursor.pos;
    readCursor.pos = filled.front().pointer;
    readCursor.Advance(filled.front().length);
    filledBytes -= filled.front().length;
    if (readCursor.pos < previous)
        tailGap = 0;
    filled.pop_front();
}

std::int32_t RawByteBuffer::GetFillPercent()
{
    std::lock_guard guard(lock);
    if (!base)
        return 100; // without memory the buffer takes nothing, as a full one
    // A buffer that refuses the next read is full, however few bytes short
    // its blocks left it (a read takes whole packets, not the whole space).
    const bool restarts = filled.empty() && !heldAcrossReset.pointer;
    if (!restarts && !PlaceLocked().at)
        return 100;
    const std::int64_t used = std::int64_t{filledBytes} + tailGap + heldAcrossReset.length;
    return static_cast<std::int32_t>(used * 100 / capacity);
}

void RawByteBuffer::Reset()
{
    std::lock_guard guard(lock);
    ++resetCount;
    filled.clear();
    filledBytes = 0;
    tailGap = 0;
    // The writer may still be writing from the block it peeked: keep its
    // bytes out of the producer's way and start the ring right after it.
    if (held.pointer && !heldAcrossReset.pointer)
        heldAcrossReset = held;
    held = Block{nullptr, 0};
    if (heldAcrossReset.pointer) {
        readCursor.pos = heldAcrossReset.pointer;
        writeCursor.pos = heldAcrossReset.pointer;
        writeCursor.Advance(heldAcrossReset.length);
    } else {
        readCursor.pos = base;
        writeCursor.pos = base;
    }
}
