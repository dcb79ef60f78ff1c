#pragma once
// Where the input stands in the file being written: the packet size and
// position of a transport stream, whether the packets must be found first,
// and the buffer block the writer holds with how much of it is written.
// A block cut by a file's size limit stays in the buffer until its rest is
// written into the next file, so no cut is ever copied.

#include <cstdint>

struct WriterStream {
    std::int32_t unit = 188;        // packet size, or the length of the block for other inputs
    bool syncPending = false;       // the next piece starts a file and needs the sync search
    bool continues = false;         // the stream goes on from the previous file on a packet boundary
    std::int32_t phase = 0;         // bytes into the current packet of the input
    std::uint32_t bufferResets = 0; // the buffer's reset count at the last block taken

    std::uint8_t* block = nullptr; // the block taken from the buffer, null when none
    std::int64_t blockLength = 0;
    std::int64_t blockDone = 0; // bytes of the block already dealt with

    // A file begins: its packets are found again. keepUnit: the stream goes
    // on in it with the packet size it had.
    void BeginFile(bool goesOn, bool keepUnit)
    {
        syncPending = true;
        continues = goesOn;
        phase = 0;
        if (!keepUnit)
            unit = 188;
    }
    bool HoldsBlock() const { return block != nullptr; }
    // The rest of a block cut by the size limit waits to be written.
    bool HasRest() const { return block != nullptr && blockDone > 0; }
    void Take(std::uint8_t* data, std::int64_t length)
    {
        block = data;
        blockLength = length;
        blockDone = 0;
    }
    void Drop()
    {
        block = nullptr;
        blockLength = blockDone = 0;
    }
};
