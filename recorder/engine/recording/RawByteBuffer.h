#pragma once
// The recording buffer between capture and disk: one contiguous allocation
// used as a ring of blocks. One producer (the worker thread) reads the input
// straight into it, one consumer (the writer thread) writes straight from it.

#include <cstdint>
#include <deque>
#include <mutex>

namespace os {
class VirtualMemoryAllocator;
}

class RawByteBuffer {
public:
    static constexpr std::int32_t kChunkSize = 0xC00000; // 12 MiB

    explicit RawByteBuffer(std::int32_t nChunks);
    // For tests that need allocations to fail.
    RawByteBuffer(std::int32_t nChunks, os::VirtualMemoryAllocator& allocator);
    virtual ~RawByteBuffer();

    RawByteBuffer(const RawByteBuffer&) = delete;
    RawByteBuffer& operator=(const RawByteBuffer&) = delete;

    // Producer side. need: the space one read takes, a chunk unless more
    // (an SDI frame can be larger than a chunk).
    std::uint8_t* GetWriteBuffer(std::int32_t& length, std::int32_t need = kChunkSize);
    void Commit(std::uint8_t* pointer, std::int32_t length);

    // Consumer side. The peeked block stays valid until Release, also across
    // a Reset. resets, when given, receives the number of Resets so far: a
    // block peeked with a higher count than the one before does not continue
    // that block's data.
    std::uint8_t* Peek(std::int32_t& length, std::uint32_t* resets = nullptr);
    void Release();

    // Either side.
    void Reset();
    std::int32_t GetFillPercent();
    std::int32_t GetFreeBytes();

    // Inspection.
    bool Allocated() const { return base != nullptr; }
    std::int32_t ChunkSize() const { return chunkSize; }
    std::int32_t ChunkCount() const { return chunkCount; }
    std::int32_t Capacity() const { return capacity; }
    std::uint32_t AllocError() const { return allocError; }
    const std::uint8_t* Base() const { return base; }
    std::int32_t TailGap();

private:
    struct Block {
        std::uint8_t* pointer;
        std::int32_t length;
    };
    struct Cursor {
        std::uint8_t* pos = nullptr;
        std::uint8_t* begin = nullptr;
        std::uint8_t* end = nullptr;
        void Advance(std::int64_t n);
    };

    // Where the next read of offerSize goes (null: refused), and whether the
    // write position wraps first, leaving gap bytes at the end.
    struct Placement {
        std::uint8_t* at = nullptr;
        bool wraps = false;
        std::int32_t gap = 0;
    };

    void Allocate(std::int32_t nChunks);
    Placement PlaceLocked() const;
    std::uint8_t* OfferLocked();
    std::int32_t FreeBytesLocked() const;
    void DropHeldAcrossResetLocked();

    os::VirtualMemoryAllocator& allocator;
    std::uint8_t* base = nullptr;
    std::int32_t chunkSize = kChunkSize;
    std::int32_t offerSize = kChunkSize; // the space the last offer gave
    std::int32_t chunkCount = 0;
    std::deque<Block> filled;
    std::int32_t capacity = 0;
    std::int32_t filledBytes = 0;
    std::int32_t tailGap = 0;
    Cursor writeCursor;
    Cursor readCursor;
    std::mutex lock;
    std::uint32_t allocError = 0;
    std::uint32_t resetCount = 0;

    // The block the consumer peeked and has not released yet. A Reset keeps
    // its bytes out of reach of the producer until the consumer lets go of it.
    Block held{nullptr, 0};
    Block heldAcrossReset{nullptr, 0};
};
