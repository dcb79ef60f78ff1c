// test-label: threads
#include "engine/recording/RawByteBuffer.h"
#include "os/VirtualMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t MiB = 1024 * 1024;
// The chunk is 12 MiB, as the 48 MiB ring of the tests shows: three chunks asked for plus one
// spare.
constexpr std::int32_t kChunk = RawByteBuffer::kChunkSize;
// 38,352 is 188 * 204, so a multiple of it holds whole packets of either size. A chunk takes 328
// such units, 12,579,456 bytes, which is 3,456 less than a full chunk.
constexpr std::int32_t kTsRead = kChunk / 38352 * 38352; // whole units of 188 and 204-byte packets

// Succeeds only from a given attempt on; the memory is reserved, not touched.
class ScriptedAllocator : public os::VirtualMemoryAllocator {
public:
    explicit ScriptedAllocator(int failures) : failuresLeft(failures) {}
    void* Allocate(std::size_t bytes, int* error) override
    {
        // The size is noted before the failure is decided, so refused attempts are counted and can
        // be checked too.
        requests.push_back(bytes);
        if (failuresLeft > 0) {
            --failuresLeft;
            *error = ENOMEM;
            return nullptr;
        }
        // MAP_NORESERVE and untouched pages let a request of more than a gigabyte succeed without
        // using that much memory.
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // mmap reports a failure as MAP_FAILED, which is not null, so it is translated into the
        // null the interface uses.
        return p == MAP_FAILED ? nullptr : p;
    }
    void Free(void* block, std::size_t bytes) override
    {
        ++frees;
        munmap(block, bytes);
    }
    int failuresLeft;
    std::vector<std::size_t> requests;
    int frees = 0;
};

// Reads `length` bytes into the buffer as the worker does; returns the block.
std::uint8_t* Produce(RawByteBuffer& buffer, std::int32_t length, std::uint8_t fill = 0)
{
    // A null return means the ring has no room, which callers use to fill it to the end. The
    // commit may be shorter than the offer; the next block then starts right behind the committed
    // bytes.
    std::int32_t offered = 0;
    std::uint8_t* space = buffer.GetWriteBuffer(offered);
    if (!space)
        return nullptr;
    EXPECT_EQ(offered, kChunk);
    std::memset(space, fill, static_cast<size_t>(length));
    buffer.Commit(space, length);
    return space;
}

// Peek shows the oldest block and Release gives it back, so they go in pairs. A failed assertion
// here leaves just this helper, not the test that called it.
void Consume(RawByteBuffer& buffer, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        std::int32_t length = 0;
        ASSERT_NE(buffer.Peek(length), nullptr);
        buffer.Release();
    }
}

// The chunk count leaves out the spare chunk, and means something only when the allocation
// succeeds.
struct AllocationCase {
    std::int32_t requested;
    int failures;
    bool allocated;
    std::int32_t chunkCount;
};

class BufferAllocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(BufferAllocation, ShrinksByTenthsUntilAnAttemptSucceeds)
{
    const auto c = GetParam();
    ScriptedAllocator allocator(c.failures);
    {
        RawByteBuffer buffer(c.requested, allocator);
        ASSERT_EQ(buffer.Allocated(), c.allocated);
        // The buffer gives up after ten attempts, so ten scripted failures leave it without
        // memory.
        const int attempts = c.allocated ? c.failures + 1 : 10;
        ASSERT_EQ(allocator.requests.size(), static_cast<size_t>(attempts));
        // Each attempt asks for a tenth of the request less, rounded down, plus the spare chunk.
        // For 86 chunks the fifth attempt (k = 4) takes off 344 / 10 = 34 and asks for 52 + 1
        // chunks.
        for (int k = 0; k < attempts; ++k)
            EXPECT_EQ(allocator.requests[k], static_cast<size_t>(c.requested - (k * c.requested) / 10 + 1) * kChunk)
                << "attempt " << k;
        std::int32_t length = -1;
        if (c.allocated) {
            EXPECT_EQ(buffer.ChunkCount(), c.chunkCount);
            EXPECT_EQ(buffer.Capacity(), (c.chunkCount + 1) * kChunk); // with the spare chunk
            EXPECT_EQ(buffer.GetFreeBytes(), buffer.Capacity());
            EXPECT_EQ(buffer.GetFillPercent(), 0);
            EXPECT_EQ(buffer.AllocError(), 0u);
        } else {
            // A buffer without memory behaves as a full one and says so.
            EXPECT_EQ(buffer.GetWriteBuffer(length), nullptr);
            EXPECT_EQ(length, 0);
            EXPECT_EQ(buffer.GetFreeBytes(), 0);
            EXPECT_EQ(buffer.GetFillPercent(), 100);
            EXPECT_EQ(buffer.AllocError(), static_cast<std::uint32_t>(ENOMEM));
            EXPECT_EQ(buffer.Peek(length), nullptr);
            buffer.Release();
        }
    }
    // Counted after the inner scope has destroyed the buffer: memory it obtained is freed exactly
    // once, and without memory there is no call to Free.
    EXPECT_EQ(allocator.frees, c.allocated ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferAllocation,
                         ::testing::Values(AllocationCase{3, 0, true, 3}, AllocationCase{86, 4, true, 52},
                                           AllocationCase{86, 10, false, 0}));

TEST(RawByteBuffer, RealAllocationIsUsableAtOnce)
{
    RawByteBuffer buffer(3);
    ASSERT_TRUE(buffer.Allocated());
    EXPECT_EQ(buffer.ChunkCount(), 3);
    EXPECT_EQ(buffer.Capacity(), 48 * MiB);
    std::uint8_t* block = Produce(buffer, kChunk, 0x5A);
    ASSERT_EQ(block, buffer.Base());
    std::int32_t length = 0;
    EXPECT_EQ(buffer.Peek(length), block);
    EXPECT_EQ(length, kChunk);
    EXPECT_EQ(block[kChunk - 1], 0x5A);
}

TEST(VirtualMemory, EveryPageIsInPlaceBeforeCaptureStarts)
{
    os::MappedVirtualMemory memory;
    constexpr std::size_t kBytes = 8 * MiB;
    // Starts at a value that Allocate must overwrite, so the zero checked below shows that success
    // is reported too.
    int error = -1;
    void* block = memory.Allocate(kBytes, &error);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(error, 0);
    const long page = sysconf(_SC_PAGESIZE);
    // mincore writes one byte per page, so the vector needs an entry for each: 2,048 for 8 MiB in
    // pages of 4 KiB.
    std::vector<unsigned char> resident(kBytes / static_cast<std::size_t>(page));
    ASSERT_EQ(mincore(block, kBytes, resident.data()), 0);
    // The low bit of an entry says that the page is in memory. Nothing has written to the block
    // yet, so the allocation itself must have brought the pages in.
    EXPECT_TRUE(std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }));
    memory.Free(block, kBytes);

    EXPECT_EQ(memory.Allocate(0, &error), nullptr);
    EXPECT_EQ(error, EINVAL);
}

TEST(RawByteBuffer, WrapsWhenTheEndCannotTakeAFullChunk)
{
    ScriptedAllocator allocator(0);
    RawByteBuffer buffer(3, allocator); // 48 MiB ring
    // Blocks from 15 to 43 MiB: 20 MiB free, 5 of them before the end.
    Produce(buffer, 12 * MiB);
    Produce(buffer, 3 * MiB);
    Consume(buffer, 2);
    Produce(buffer, 12 * MiB);
    Produce(buffer, 4 * MiB);
    Produce(buffer, 12 * MiB);
    ASSERT_EQ(buffer.GetFreeBytes(), 20 * MiB);

    std::int32_t length = 0;
    // 5 MiB at the end cannot take a 12 MiB chunk, but the 15 MiB before the oldest block can. The
    // wrap happens with the offer, before a commit, so the gap and the free bytes change at once.
    EXPECT_EQ(buffer.GetWriteBuffer(length), buffer.Base());
    EXPECT_EQ(length, kChunk);
    EXPECT_EQ(buffer.TailGap(), 5 * MiB);
    EXPECT_EQ(buffer.GetFreeBytes(), 15 * MiB);
    // The gap counts as used until the consumer wraps as well.
    EXPECT_EQ(buffer.GetFillPercent(), (28 + 5) * 100 / 48);
    Consume(buffer, 3);
    // The consumer has released everything up to 43 MiB but has not gone round yet. The gap closes
    // once it has taken the next block, which lies at the base.
    EXPECT_EQ(buffer.TailGap(), 5 * MiB);
    Produce(buffer, MiB);
    Consume(buffer, 1);
    EXPECT_EQ(buffer.TailGap(), 0);
    EXPECT_EQ(buffer.GetFreeBytes(), 48 * MiB);
}

TEST(RawByteBuffer, WrapWithoutRoomOffersNothingUntilTheConsumerCatchesUp)
{
    ScriptedAllocator allocator(0);
    RawByteBuffer buffer(3, allocator); // 48 MiB ring
    // Blocks from 10 to 43 MiB: 15 MiB free, 5 of them before the end.
    Produce(buffer, 10 * MiB);
    Consume(buffer, 1);
    Produce(buffer, 12 * MiB);
    Produce(buffer, 9 * MiB);
    Produce(buffer, 12 * MiB);
    ASSERT_EQ(buffer.GetFreeBytes(), 15 * MiB);

    std::int32_t length = -1;
    // Neither the 5 MiB at the end nor the 10 MiB at the base holds a chunk. The gap is recorded
    // although nothing is offered, so the free bytes fall from 15 to 10 MiB.
    EXPECT_EQ(buffer.GetWriteBuffer(length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer.TailGap(), 5 * MiB);
    EXPECT_EQ(buffer.GetFreeBytes(), 10 * MiB);
    EXPECT_EQ(buffer.GetFillPercent(), 100) << "a buffer that refuses a read is full";

    Consume(buffer, 1);
    // Releasing the 12 MiB block leaves 12 + 9 = 21 MiB of data and the gap, 26 of 48 MiB or 54
    // percent. The base then has 22 MiB free, enough for a chunk.
    EXPECT_EQ(buffer.GetFillPercent(), (21 + 5) * 100 / 48);
    EXPECT_EQ(buffer.GetWriteBuffer(length), buffer.Base());
    EXPECT_EQ(length, kChunk);
}

TEST(RawByteBuffer, AReadLargerThanAChunkIsOfferedWholeAlsoInARingThatHoldsOnlyOne)
{
    ScriptedAllocator allocator(0);
    RawByteBuffer buffer(3, allocator); // 48 MiB ring
    const std::int32_t frame = 25 * MiB;
    std::int32_t length = 0;
    // An empty ring whose write position is past its middle: the frame fits
    // neither before the end nor, while the gap counts, at the base.
    Produce(buffer, kChunk);
    Produce(buffer, kChunk);
    Consume(buffer, 2);
    // Both ends of the ring stand at 24 MiB, which leaves 24 MiB on either side, one less than the
    // frame needs. As no block is held, the buffer can start again at the base and offer the frame
    // in one piece.
    std::uint8_t* space = buffer.GetWriteBuffer(length, frame);
    ASSERT_EQ(space, buffer.Base());
    EXPECT_EQ(length, frame);
    buffer.Commit(space, frame);
    EXPECT_EQ(buffer.Peek(length), space);
    EXPECT_EQ(length, frame) << "the whole frame is one block";
    // With 25 of 48 MiB in use, 23 are left, so a second frame has to wait for the release of the
    // first.
    EXPECT_EQ(buffer.GetWriteBuffer(length, frame), nullptr);
    buffer.Release();
    // Frame after frame, each once the one before has been written.
    for (int i = 0; i < 5; ++i) {
        space = buffer.GetWriteBuffer(length, frame);
        ASSERT_NE(space, nullptr) << i;
        buffer.Commit(space, frame);
        EXPECT_EQ(buffer.GetWriteBuffer(length, frame), nullptr);
        Consume(buffer, 1);
    }
    // The write position is past the middle after a frame, so a refused or wrapped offer may have
    // left a gap. It stays out of the free bytes although no data is held.
    EXPECT_EQ(buffer.GetFreeBytes(), buffer.Capacity() - buffer.TailGap());
    // A chunk-sized read is offered a chunk again.
    EXPECT_NE(buffer.GetWriteBuffer(length), nullptr);
    EXPECT_EQ(length, kChunk);
}

TEST(RawByteBuffer, IgnoresEmptyAndMisplacedCommitsAndEmptyReleases)
{
    ScriptedAllocator allocator(0);
    RawByteBuffer buffer(3, allocator);
    std::int32_t length = -1;
    EXPECT_EQ(buffer.Peek(length), nullptr);
    EXPECT_EQ(length, 0);
    buffer.Release();
    EXPECT_EQ(buffer.GetFreeBytes(), buffer.Capacity());

    std::uint8_t* space = buffer.GetWriteBuffer(length);
    buffer.Commit(space, 0);
    buffer.Commit(nullptr, 100);
    // A commit counts only when it starts at the position that was offered. One byte further on it
    // is ignored, as are a zero length and a null pointer.
    buffer.Commit(space + 1, 100);
    EXPECT_EQ(buffer.Peek(length), nullptr);
    EXPECT_EQ(buffer.GetFreeBytes(), buffer.Capacity());

    // The ignored commits do not use up the offer: the same space can still be committed, and the
    // next offer follows directly after its 100 bytes.
    buffer.Commit(space, 100);
    EXPECT_EQ(buffer.Peek(length), space);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(buffer.GetWriteBuffer(length), space + 100);
}

struct FillCase {
    const char* what;
    std::vector<std::int32_t> blocks; // produced in order
    int consumed;                     // of them, oldest first
    bool offers;                      // a further read is then offered space
    int percent;                      // after that offer
};

// Makes GoogleTest print the name of the case in its messages rather than the bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.what; }

class BufferFill : public ::testing::TestWithParam<FillCase> {};

// The fill is the share of the ring in use, the gap a wrap left at its end
// included; a ring that can take no further read is full, however few bytes
// short of its capacity its blocks left it.
TEST_P(BufferFill, IsTheShareOfTheRingInUse)
{
    const FillCase& c = GetParam();
    ScriptedAllocator allocator(0);
    RawByteBuffer buffer(3, allocator); // 48 MiB ring
    for (const std::int32_t length : c.blocks)
        ASSERT_NE(Produce(buffer, length), nullptr);
    Consume(buffer, c.consumed);
    std::int32_t length = 0;
    // The offer has to come before the percentage is read, because asking for space can itself
    // leave a gap or find the ring full.
    EXPECT_EQ(buffer.GetWriteBuffer(length) != nullptr, c.offers);
    EXPECT_EQ(buffer.GetFillPercent(), c.percent);
}

// Percentages are rounded down: three transport stream blocks are 37,738,368 of 50,331,648 bytes,
// 74.98 percent, shown as 74. Four leave 13,824 bytes free, too few for a chunk, so the ring
// counts as full.
INSTANTIATE_TEST_SUITE_P(
    Cases, BufferFill,
    ::testing::Values(FillCase{"Empty", {}, 0, true, 0},
                      FillCase{"ThreeChunksLeaveTheSpareForARead", {kChunk, kChunk, kChunk}, 0, true, 75},
                      FillCase{"LessThanAChunkFreeIsFull", {kChunk, kChunk, kChunk, kChunk - 1}, 0, false, 100},
                      // Transport stream reads take whole 38,352-byte units:
                      // each block is 3,456 bytes short of a chunk.
                      FillCase{"TransportStreamBlocksFillIt", {kTsRead, kTsRead, kTsRead, kTsRead}, 0, false, 100},
                      FillCase{"ThreeTransportStreamBlocksLeaveRoom", {kTsRead, kTsRead, kTsRead}, 0, true, 74},
                      FillCase{"EveryByteInUse", {kChunk, kChunk, kChunk, kChunk}, 0, false, 100},
                      // The offer wraps and leaves 12 MiB - 1 byte at the end,
                      // counted as used (with the byte still held) until the
                      // consumer passes it.
                      FillCase{"GapAtTheEnd", {kChunk, kChunk, kChunk, 1}, 3, true, 25}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(RawByteBuffer, ResetDropsEverythingWhenNothingIsHeld)
{
    ScriptedAllocator allocator(0);
    RawByteBuffer buffer(3, allocator);
    Produce(buffer, 5 * MiB);
    Produce(buffer, 5 * MiB);
    // No block has been peeked, so both can go at once and writing starts again at the base.
    buffer.Reset();
    std::int32_t length = 0;
    EXPECT_EQ(buffer.Peek(length), nullptr);
    EXPECT_EQ(buffer.GetFreeBytes(), buffer.Capacity());
    EXPECT_EQ(buffer.GetWriteBuffer(length), buffer.Base());
}

TEST(RawByteBuffer, ResetKeepsThePeekedBlockIntactAndItsReleaseDropsNothingNewer)
{
    RawByteBuffer buffer(3);
    std::uint8_t* held = Produce(buffer, 8 * MiB, 0xAA);
    Produce(buffer, 8 * MiB, 0xBB);
    std::int32_t length = 0;
    // The peek marks the block as being in use by the consumer; until the release a reset must
    // leave its bytes alone.
    ASSERT_EQ(buffer.Peek(length), held);

    buffer.Reset();
    // The producer fills the whole ring; none of it may land on the held block.
    std::vector<std::uint8_t*> fresh;
    std::uint8_t fill = 1;
    // The loop ends when no more space is offered. Each block is filled with its own number,
    // counted from 1, so the block at fresh[i] holds i + 1.
    while (std::uint8_t* block = Produce(buffer, kChunk, fill))
        fresh.push_back(block), ++fill;
    ASSERT_FALSE(fresh.empty());
    for (std::int32_t i = 0; i < 8 * MiB; i += 4096)
        ASSERT_EQ(held[i], 0xAA) << i;

    // The held block belongs to the time before the reset. Its release must free just that block
    // and not take the first new one with it.
    buffer.Release(); // the writer is done with the held block
    ASSERT_EQ(buffer.Peek(length), fresh.front());
    EXPECT_EQ(length, kChunk);
    EXPECT_EQ(fresh.front()[0], 1);
    size_t count = 0;
    while (buffer.Peek(length)) {
        // A repeated Peek without a Release returns the same block, so the loop condition and this
        // check see the same one.
        EXPECT_EQ(buffer.Peek(length), fresh[count]);
        buffer.Release();
        ++count;
    }
    EXPECT_EQ(count, fresh.size());
    EXPECT_EQ(buffer.GetFreeBytes(), buffer.Capacity());
}

TEST(RawByteBuffer, PeekTellsHowOftenTheBufferWasReset)
{
    ScriptedAllocator allocator(0);
    RawByteBuffer buffer(3, allocator);
    // Starts at a value no reset count here reaches, so the zero below must have been written by
    // Peek.
    std::uint32_t resets = 99;
    std::int32_t length = 0;
    Produce(buffer, MiB);
    ASSERT_NE(buffer.Peek(length, &resets), nullptr);
    EXPECT_EQ(resets, 0u);
    buffer.Reset(); // while the block is held
    std::uint8_t* fresh = Produce(buffer, MiB);
    buffer.Release();
    EXPECT_EQ(buffer.Peek(length, &resets), fresh);
    EXPECT_EQ(resets, 1u);
    buffer.Release();
    buffer.Reset();
    // The count is reported even when there is no block to return, so a consumer learns of a reset
    // that left the buffer empty.
    EXPECT_EQ(buffer.Peek(length, &resets), nullptr);
    EXPECT_EQ(resets, 2u);
}

TEST(RawByteBuffer, ProducerAndConsumerOnTwoThreadsKeepEveryByteInOrder)
{
    RawByteBuffer buffer(3);
    // 96 MiB in words of eight bytes, twice the size of the ring, so the data must wrap while both
    // threads are at work.
    constexpr std::uint64_t kTotalWords = 96ull * MiB / 8;
    std::atomic<bool> failed{false};

    std::thread producer([&] {
        std::mt19937 random(7);
        std::uint64_t next = 0;
        while (next < kTotalWords && !failed) {
            std::int32_t offered = 0;
            std::uint8_t* space = buffer.GetWriteBuffer(offered);
            if (!space) {
                std::this_thread::yield();
                continue;
            }
            // Between one word and the whole offer, which makes blocks end at irregular places.
            // Committing whole words keeps the following blocks on eight-byte steps for the cast
            // below.
            std::uint64_t words = 1 + random() % (offered / 8);
            words = std::min(words, kTotalWords - next);
            auto* out = reinterpret_cast<std::uint64_t*>(space);
            for (std::uint64_t i = 0; i < words; ++i)
                out[i] = next++;
            buffer.Commit(space, static_cast<std::int32_t>(words * 8));
        }
    });

    std::uint64_t expected = 0;
    while (expected < kTotalWords && !failed) {
        std::int32_t length = 0;
        const std::uint8_t* block = buffer.Peek(length);
        if (!block) {
            std::this_thread::yield();
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint64_t*>(block);
        // Each word holds its own index in the stream, so a lost, repeated or overwritten word
        // shows up as a mismatch. It is noted in a flag that stops both loops, because the
        // producer must be joined before the test returns.
        for (std::int32_t i = 0; i < length / 8; ++i)
            if (in[i] != expected++)
                failed = true;
        // The block may be overwritten by the producer from here on, so the comparison has to be
        // finished first.
        buffer.Release();
    }
    producer.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(expected, kTotalWords);
}

} // namespace
