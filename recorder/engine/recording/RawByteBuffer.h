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
    static constexpr int32_t kChunkSize = 0xC00000; // 12 MiB

    explicit RawByteBuffer(int32_t nChunks);
    // For tests that need allocations to fail.
    RawByteBuffer(int32_t nChunks, os::VirtualMemoryAllocator& allocator);
    virtual ~RawByteBuffer();

    RawByteBuffer(const RawByteBuffer&) = delete;
    RawByteBuffer& operator=(const RawByteBuffer&) = delete;

    // Producer side.
    uint8_t* GetWriteBuffer(int32_t& length);
    void Commit(uint8_t* pointer, int32_t length);

    // Consumer side. The peeked block stays valid until Release, also across
    // a Reset. resets, when given, receives the number of Resets so far: a
    // block peeked with a higher count than the one before does not continue
    // that block's data.
    uint8_t* Peek(int32_t& length, uint32_t* resets = nullptr);
    void Release();

    // Either side.
    void Reset();
    int32_t GetFillPercent();
    int32_t GetFreeBytes();

    // Inspection.
    bool Allocated() const { return base != nullptr; }
    int32_t ChunkSize() const { return chunkSize; }
    int32_t ChunkCount() const { return chunkCount; }
    int32_t Capacity() const { return capacity; }
    uint32_t AllocError() const { return allocError; }
    const uint8_t* Base() const { return base; }
    int32_t TailGap();

private:
    struct Block {
        uint8_t* pointer;
        int32_t length;
    };
    struct Cursor {
        uint8_t* pos = nullptr;
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        void Advance(int64_t n);
    };

    void Allocate(int32_t nChunks);
    int32_t FreeBytesLocked() const;
    void DropHeldAcrossResetLocked();

    os::VirtualMemoryAllocator& allocator;
    uint8_t* base = nullptr;
    int32_t chunkSize = kChunkSize;
    int32_t chunkCount = 0;
    std::deque<Block> filled;
    int32_t capacity = 0;
    int32_t filledBytes = 0;
    int32_t tailGap = 0;
    Cursor writeCursor;
    Cursor readCursor;
    std::mutex lock;
    uint32_t allocError = 0;
    uint32_t resetCount = 0;

    // The block the consumer peeked and has not released yet. A Reset keeps
    // its bytes out of reach of the producer until the consumer lets go of it.
    Block held{nullptr, 0};
    Block heldAcrossReset{nullptr, 0};
};
