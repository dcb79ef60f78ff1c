#include <gtest/gtest.h>

#include <algorithm>

#include "support/Net.h"
#include "support/TestStream.h"
#include "vorez_ip/StreamAssembler.h"

using namespace vorez::ip;
using std::chrono::milliseconds;
using testsupport::Bytes;

namespace {

class Assembler : public ::testing::Test {
protected:
    void Make(AssemblerSettings s = {}) { assembler = std::make_unique<StreamAssembler>(s, sink); }
    void Push(const Bytes& d, int path = 0) { assembler->OnMedia(path, d.data(), d.size(), now); }
    void PushFec(const Bytes& d) { assembler->OnFec(d.data(), d.size(), now); }
    void Advance(milliseconds ms)
    {
        now += ms;
        assembler->Tick(now);
    }
    ReceiverStats Stats() const { return assembler->Stats(now); }
    // Past the hold of the first datagrams and any wait for a missing one.
    void Settle() { Advance(milliseconds(50)); }

    testsupport::CollectingSink sink;
    std::unique_ptr<StreamAssembler> assembler;
    StreamAssembler::TimePoint now = std::chrono::steady_clock::now();
};

AssemblerSettings Fec()
{
    AssemblerSettings s;
    s.fec = true;
    return s;
}

} // namespace

TEST_F(Assembler, PassesUdpAndRtpOfEitherPacketSizeThroughUnchanged)
{
    for (bool rtp : {false, true})
        for (int size : {188, 204})
            for (int per : {1, 4, 7}) {
                Make();
                sink.Clear();
                const auto payloads = testsupport::TsPayloads(30, per, size);
                for (const Bytes& d : rtp ? testsupport::RtpWrapAll(payloads, 100) : payloads)
                    Push(d);
                Settle();
                const auto st = Stats();
                SCOPED_TRACE(testing::Message() << "rtp " << rtp << " size " << size << " per " << per);
                EXPECT_EQ(sink.Data(), testsupport::Concat(payloads));
                EXPECT_EQ(st.protocol, rtp ? DetectedProtocol::Rtp : DetectedProtocol::Udp);
                EXPECT_EQ(st.packetSize, size);
                EXPECT_EQ(st.datagrams, 30u);
                EXPECT_EQ(st.lost + st.invalid + st.duplicates + st.reordered, 0u);
            }
}

TEST_F(Assembler, AFixedProtocolRefusesTheOtherKind)
{
    const auto payloads = testsupport::TsPayloads(5, 7, 188);
    const auto rtp = testsupport::RtpWrapAll(payloads, 1);
    for (Protocol p : {Protocol::Udp, Protocol::Rtp}) {
        AssemblerSettings s;
        s.protocol = p;
        Make(s);
        sink.Clear();
        for (int i = 0; i < 5; ++i) {
            Push(payloads[std::size_t(i)]);
            Push(rtp[std::size_t(i)]);
        }
        Bytes junk(1316, 0x00);
        Push(junk);
        Settle();
        EXPECT_EQ(sink.Data(), testsupport::Concat(payloads));
        EXPECT_EQ(Stats().invalid, 6u);
    }
}

TEST_F(Assembler, PutsReorderedDatagramsRight)
{
    const auto payloads = testsupport::TsPayloads(200, 7, 188);
    const auto media = testsupport::RtpWrapAll(payloads, 65400); // crosses the sequence wrap
    std::vector<std::vector<int>> orders;
    std::vector<int> pairs, blocks, oneLate;
    for (int i = 0; i < 200; i += 2)
        pairs.insert(pairs.end(), {i + 1, i});
    for (int i = 0; i < 200; i += 8)
        for (int k = 7; k >= 0; --k)
            blocks.push_back(i + k);
    for (int i = 0; i < 200; ++i)
        if (i != 20)
            oneLate.push_back(i);
    oneLate.insert(oneLate.begin() + 70, 20); // 50 datagrams late: inside the window
    for (const auto& order : {pairs, blocks, oneLate}) {
        Make();
        sink.Clear();
        for (int i : order)
            Push(media[std::size_t(i)]);
        EXPECT_EQ(sink.Data(), testsupport::Concat(payloads));
        EXPECT_EQ(Stats().lost, 0u);
        EXPECT_GT(Stats().reordered, 0u);
    }
}

TEST_F(Assembler, CountsLossDuplicatesAndLateArrivals)
{
    Make();
    const auto payloads = testsupport::TsPayloads(300, 7, 204);
    const auto media = testsupport::RtpWrapAll(payloads, 7);
    const std::set<int> dropped = {10, 50, 51, 52, 280};
    for (int i = 0; i < 300; ++i) {
        if (dropped.count(i))
            continue;
        Push(media[std::size_t(i)]);
        if (i == 120)
            Push(media[100]); // a duplicate
        if (i == 150)
            Push(media[10]); // long given up
    }
    // The last gap is still inside the window: the stream's end gives it up by time.
    EXPECT_EQ(Stats().lost, 4u);
    Advance(milliseconds(49));
    EXPECT_EQ(Stats().lost, 4u);
    Advance(milliseconds(1));
    const auto st = Stats();
    EXPECT_EQ(st.lost, 5u);
    EXPECT_EQ(st.duplicates, 1u);
    EXPECT_EQ(st.late, 1u);
    EXPECT_EQ(sink.Data(), testsupport::Concat(payloads, dropped));
}

TEST_F(Assembler, TakesANewSenderOrASequenceJumpAsANewStream)
{
    Make();
    const auto payloads = testsupport::TsPayloads(60, 7, 188);
    auto part = [&](int from, int to, std::uint16_t seq, std::uint32_t ssrc) {
        testsupport::RtpOptions o;
        o.ssrc = ssrc;
        return testsupport::RtpWrapAll({payloads.begin() + from, payloads.begin() + to}, seq, o);
    };
    // Same numbers again after a new sender; a jump ahead; a jump back.
    const std::vector<std::vector<Bytes>> parts = {part(0, 20, 1000, 1), part(20, 30, 1000, 2),
                                                   part(30, 40, 1000 + 20000, 2), part(40, 60, 400, 2)};
    for (const auto& p : parts)
        for (const Bytes& d : p)
            Push(d);
    Push(part(0, 1, std::uint16_t(419 - 1000), 2)[0]); // a stray from long ago
    Settle();
    // Going back takes a run of three: the first two of that part are dropped,
    // and count as lost; the stray is only late.
    EXPECT_EQ(sink.Data(), testsupport::Concat(payloads, {40, 41}));
    const auto st = Stats();
    EXPECT_EQ(st.resyncs, 3u);
    EXPECT_EQ(st.late, 1u);
    EXPECT_EQ(st.lost, 2u);
}

TEST_F(Assembler, LossIsCountedFromTheSequenceNumbersWhateverTheJump)
{
    // A run of datagrams missing between two parts of one stream; the kernel
    // may have told of its drops, counting a coalesced buffer of many as one.
    // Runs beyond what is held make the assembler begin again at the
    // datagram after them. Where the sender's timestamps account for the
    // jump, it is a loss however long, also past half the 16-bit number's
    // range where it looks like a jump back; so it is where the kernel told
    // of drops across it, whatever the timestamps say. A sender that began
    // again elsewhere on its timeline, or whose timestamps stand still, loses
    // nothing where nothing was told. Runs of 65536 or more hide behind the
    // 16-bit number: only what the kernel told counts then.
    struct Case {
        const char* what;
        int missing;
        std::uint64_t told;
        std::uint32_t newTimeline; // 0: the same timeline
        std::uint64_t lost, resyncs;
        std::uint32_t ticks = 900; // the sender's timestamp step per datagram
    } cases[] = {
        {"a gap inside what is held", 100, 0, 0, 100, 0},
        {"a gap beyond what is held", 1000, 0, 0, 1000, 1},
        {"the same, told by the kernel", 1000, 1000, 0, 1000, 1},
        {"a long jump, untold", 20000, 0, 0, 20000, 1},
        {"a long jump, the kernel telling one per 48", 20000, 20000 / 48, 0, 20000, 1},
        {"a run past half the number's range", 40000, 0, 0, 40000, 1},
        {"the same, told", 40000, 40000, 0, 40000, 1},
        {"a sender that began again elsewhere", 20000, 0, 123456789, 0, 1},
        {"a sender that began again, lower", 40000, 0, 123456789, 2, 1}, // two set aside before it is followed
        {"a drop run wrapping the sequence, told", 70000, 70000, 0, 70000, 1},
        {"a drop run of exactly 65536, told", 65536, 65536, 0, 65536, 0},
        {"timestamps standing still, a long jump untold", 20000, 0, 0, 0, 1, 0},
        {"timestamps standing still, the kernel telling one per 32", 20000, 20000 / 32, 0, 20000, 1, 0},
        {"the same past half the number's range", 57000, 57000 / 32, 0, 57000, 1, 0},
        {"a jump to elsewhere on the timeline, told", 20000, 1, 123456789, 20000, 1},
    };
    constexpr int kBefore = 100, kAfter = 20;
    const auto payloads = testsupport::TsPayloads(kBefore + kAfter, 1, 188);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        sink.Clear();
        testsupport::RtpOptions first;
        first.ticksPerDatagram = c.ticks;
        const auto before = testsupport::RtpWrapAll({payloads.begin(), payloads.begin() + kBefore}, 500, first);
        // Where the sender's clock has gone on to, in the numbers' 16 bits.
        const std::uint32_t position = 500 + kBefore + std::uint32_t(c.missing);
        testsupport::RtpOptions o;
        o.ticksPerDatagram = c.ticks;
        o.timestampBase = (position - std::uint16_t(position)) * c.ticks + c.newTimeline;
        const auto after =
            testsupport::RtpWrapAll({payloads.begin() + kBefore, payloads.end()}, std::uint16_t(position), o);
        for (const Bytes& d : before)
            Push(d);
        if (c.told)
            assembler->OnSocketDrops(c.told);
        for (const Bytes& d : after)
            Push(d);
        Settle();
        assembler->Flush();
        const auto st = Stats();
        EXPECT_EQ(st.lost, c.lost);
        EXPECT_EQ(st.resyncs, c.resyncs);
        EXPECT_EQ(sink.Losses() > 0, c.lost > 0);
        const std::set<int> setAside = c.lost == 2 ? std::set<int>{kBefore, kBefore + 1} : std::set<int>{};
        EXPECT_EQ(sink.Data(), testsupport::Concat(payloads, setAside));
    }
}

namespace {

struct FecCase {
    const char* what;
    int L, D;
    std::set<int> dropped;
    bool columns = true, rows = true, fecFirst = false;
    std::uint64_t lost = 0;
};

} // namespace

TEST_F(Assembler, RebuildsLostDatagramsFromFec)
{
    const FecCase cases[] = {
        {"single loss, rows and columns", 5, 4, {7}},
        {"a burst of a whole row, columns only", 5, 4, {5, 6, 7, 8, 9}, true, false},
        {"single losses in every row, rows only", 5, 4, {1, 8, 10, 19}, false, true},
        {"two dimensions, needs a second pass", 4, 4, {17, 18, 21}},
        {"a loss in each of three matrices", 4, 3, {2, 13, 30}},
        {"FEC before the media", 4, 4, {19, 41}, true, true, true},
        {"a square no dimension can solve", 4, 4, {17, 18, 21, 22}, true, true, false, 4},
    };
    for (const FecCase& c : cases) {
        SCOPED_TRACE(c.what);
        Make(Fec());
        sink.Clear();
        const int count = c.L * c.D * 3;
        const auto payloads = testsupport::TsPayloads(count, 7, 188);
        const auto media = testsupport::RtpWrapAll(payloads, 65500);
        const testsupport::Fec fec = testsupport::MakeFec(media, c.L, c.D);
        auto sendFec = [&](int matrix) {
            for (int k = 0; k < c.L && c.columns; ++k)
                PushFec(fec.columns[std::size_t(matrix * c.L + k)]);
            for (int k = 0; k < c.D && c.rows; ++k)
                PushFec(fec.rows[std::size_t(matrix * c.D + k)]);
        };
        for (int m = 0; m < 3; ++m) {
            if (c.fecFirst)
                sendFec(m);
            for (int i = m * c.L * c.D; i < (m + 1) * c.L * c.D; ++i)
                if (!c.dropped.count(i))
                    Push(media[std::size_t(i)]);
            if (!c.fecFirst)
                sendFec(m);
        }
        Advance(milliseconds(6000));
        const auto st = Stats();
        EXPECT_EQ(st.lost, c.lost);
        EXPECT_EQ(sink.Losses(), c.lost) << "only what FEC could not rebuild is reported lost";
        EXPECT_EQ(st.recovered, c.dropped.size() - c.lost);
        if (c.lost == 0) {
            EXPECT_EQ(sink.Data(), testsupport::Concat(payloads));
        }
        EXPECT_EQ(st.fecPackets, std::uint64_t((c.columns ? c.L : 0) + (c.rows ? c.D : 0)) * 3);
    }
}

TEST_F(Assembler, RebuildsHeaderExtensionsPaddingAnd204ByteDatagrams)
{
    Make(Fec());
    const auto payloads = testsupport::TsPayloads(16, 7, 204);
    std::vector<Bytes> media;
    for (int i = 0; i < 16; ++i) {
        testsupport::RtpOptions o;
        o.csrcCount = i % 3;
        o.extensionWords = i % 4 == 0 ? 2 : -1;
        o.padding = i % 5;
        media.push_back(testsupport::RtpWrap(payloads[std::size_t(i)], std::uint16_t(300 + i), o));
    }
    const testsupport::Fec fec = testsupport::MakeFec(media, 4, 4);
    const std::set<int> dropped = {1, 6, 11, 12};
    for (int i = 0; i < 16; ++i)
        if (!dropped.count(i))
            Push(media[std::size_t(i)]);
    for (const Bytes& f : fec.rows)
        PushFec(f);
    Settle();
    EXPECT_EQ(Stats().recovered, 4u);
    EXPECT_EQ(sink.Data(), testsupport::Concat(payloads));
}

TEST_F(Assembler, GivesUpAMissingDatagramAfterTwoFecMatrices)
{
    Make(Fec());
    const int L = 4, D = 4, matrix = L * D;
    const auto payloads = testsupport::TsPayloads(matrix * 6, 7, 188);
    const auto media = testsupport::RtpWrapAll(payloads, 0);
    const testsupport::Fec fec = testsupport::MakeFec(media, L, D);
    auto sendFec = [&](int m) {
        for (int k = 0; k < L; ++k)
            PushFec(fec.columns[std::size_t(m * L + k)]);
        for (int k = 0; k < D; ++k)
            PushFec(fec.rows[std::size_t(m * D + k)]);
    };
    for (int i = 0; i < matrix; ++i)
        Push(media[std::size_t(i)]);
    sendFec(0); // tells the matrix size
    Settle();
    const int missing = matrix + 3; // the FEC of its matrix never comes
    for (int i = matrix; i < missing + 2 * matrix; ++i) {
        if (i != missing)
            Push(media[std::size_t(i)]);
        if (i == 3 * matrix - 1)
            sendFec(2);
    }
    EXPECT_EQ(Stats().lost, 0u);
    EXPECT_EQ(sink.Size(), std::size_t(missing) * 1316);
    Push(media[std::size_t(missing + 2 * matrix)]);
    EXPECT_EQ(Stats().lost, 1u);
    EXPECT_EQ(sink.Size(), std::size_t(missing + 2 * matrix) * 1316);
}

TEST_F(Assembler, WaitsForFecStreamsThatTrailTheMedia)
{
    Make(Fec());
    const int L = 5, D = 5, matrix = L * D;
    const auto payloads = testsupport::TsPayloads(matrix * 6, 7, 188);
    const auto media = testsupport::RtpWrapAll(payloads, 0);
    const testsupport::Fec fec = testsupport::MakeFec(media, L, D);
    const std::set<int> dropped = {30, 31, 32, 33, 34, 60};
    for (std::size_t i = 0; i < media.size(); ++i)
        if (!dropped.count(int(i)))
            Push(media[i]);
    for (const Bytes& f : fec.columns)
        PushFec(f);
    for (const Bytes& f : fec.rows)
        PushFec(f);
    EXPECT_EQ(Stats().lost, 0u);
    EXPECT_EQ(Stats().recovered, dropped.size());
    EXPECT_EQ(sink.Data(), testsupport::Concat(payloads));
}

TEST_F(Assembler, AGapWithoutFecNeverStallsTheStream)
{
    // FEC is on but no FEC stream comes, and time stands still: the gap goes
    // when the buffer is full, and the stream flows on without a restart.
    Make(Fec());
    const auto payloads = testsupport::TsPayloads(6000, 1, 188);
    const auto media = testsupport::RtpWrapAll(payloads, 0);
    for (std::size_t i = 0; i < media.size(); ++i) {
        if (i == 4105) {
            EXPECT_EQ(sink.Size(), 10u * 188); // held while the buffer has room
        }
        if (i != 10)
            Push(media[i]);
    }
    const auto st = Stats();
    EXPECT_EQ(st.lost, 1u);
    EXPECT_EQ(st.resyncs, 0u);
    EXPECT_EQ(sink.Data(), testsupport::Concat(payloads, {10}));
}

namespace {

// Datagram i leaves on both paths at i ms; the second path is `delay` later.
struct Arrival {
    int ms;
    int path;
    int index;
};
std::vector<Arrival> TwoPaths(int count, int delay, const std::set<int>& lostA, const std::set<int>& lostB,
                              int pathADiesAt = 1 << 30)
{
    std::vector<Arrival> a;
    for (int i = 0; i < count; ++i) {
        if (!lostA.count(i) && i < pathADiesAt)
            a.push_back({i, 0, i});
        if (!lostB.count(i))
            a.push_back({i + delay, 1, i});
    }
    std::stable_sort(a.begin(), a.end(), [](const Arrival& x, const Arrival& y) { return x.ms < y.ms; });
    return a;
}

} // namespace

TEST_F(Assembler, MergesTwoPathsWithDisjointLossesAndDelay)
{
    struct Case {
        const char* what;
        int delay;
        std::set<int> lostA, lostB;
        int pathADiesAt;
        std::uint64_t lost;
    } cases[] = {
        {"second path 60 ms behind", 60, {5, 17, 40, 41, 42, 43, 44, 300}, {6, 18, 30, 70, 299}, 1 << 30, 0},
        {"first path 60 ms behind", -60, {3, 100, 101}, {4, 102, 200}, 1 << 30, 0},
        {"first path fails for good", 60, {}, {10}, 250, 0},
        {"a datagram lost on both", 60, {77}, {77}, 1 << 30, 1},
        {"a gap filled from its middle", 60, {40, 41, 42, 43, 44}, {40}, 1 << 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssemblerSettings s;
        s.dualLink = true;
        Make(s);
        sink.Clear();
        const auto payloads = testsupport::TsPayloads(400, 7, 188);
        const auto media = testsupport::RtpWrapAll(payloads, 65000);
        const auto start = now;
        for (const Arrival& a : TwoPaths(400, c.delay, c.lostA, c.lostB, c.pathADiesAt)) {
            const auto at = start + milliseconds(a.ms + 100);
            if (at > now)
                Advance(std::chrono::duration_cast<milliseconds>(at - now));
            Push(media[std::size_t(a.index)], a.path);
        }
        Advance(milliseconds(1000));
        const auto st = Stats();
        EXPECT_EQ(st.lost, c.lost);
        EXPECT_EQ(sink.Losses(), c.lost) << "only what neither path brought is reported lost";
        std::set<int> missing;
        for (int i : c.lostA)
            if (c.lostB.count(i))
                missing.insert(i);
        EXPECT_EQ(sink.Data(), testsupport::Concat(payloads, missing));
        EXPECT_EQ(st.pathDatagrams[0] + st.pathDatagrams[1], st.datagrams);
        EXPECT_EQ(st.datagrams - st.duplicates - st.late, 400u - missing.size());
    }
}

TEST_F(Assembler, ASecondPathLaggingBeyondTheBufferNeverRepeatsTheStream)
{
    // At a high rate the slower path can lag by more datagrams than are held;
    // its datagrams are late while the first path brings the stream. The
    // receive threads hand them over in batches, so runs of either path come
    // in a row.
    AssemblerSettings s;
    s.dualLink = true;
    Make(s);
    constexpr int kCount = 20000, kLag = 17000, kBatch = 64;
    const auto payloads = testsupport::TsPayloads(kCount, 1, 188);
    const auto media = testsupport::RtpWrapAll(payloads, 0);
    for (int b = 0; b < kCount; b += kBatch) {
        for (int i = b; i < b + kBatch; ++i)
            Push(media[std::size_t(i)], 0);
        for (int i = b - kLag; i < b - kLag + kBatch; ++i)
            if (i >= 0)
                Push(media[std::size_t(i)], 1);
        Advance(milliseconds(1));
    }
    assembler->Flush();
    const auto st = Stats();
    EXPECT_EQ(st.resyncs, 0u);
    EXPECT_EQ(st.lost, 0u);
    EXPECT_TRUE(sink.Data() == testsupport::Concat(payloads));

    // Both paths start again lower: once the stream followed has gone quiet,
    // that is a new stream.
    sink.Clear();
    const std::uint64_t resyncs = st.resyncs;
    const auto again = testsupport::RtpWrapAll(testsupport::TsPayloads(200, 1, 188, 7), 100);
    for (int i = 0; i < 200; ++i) {
        Push(again[std::size_t(i)], 0);
        Push(again[std::size_t(i)], 1);
        Advance(milliseconds(1));
    }
    Settle();
    EXPECT_EQ(Stats().resyncs, resyncs + 1);
    EXPECT_GT(sink.Size(), 0u);
}

TEST_F(Assembler, IgnoresASecondPathWithoutRtp)
{
    AssemblerSettings s;
    s.dualLink = true;
    Make(s);
    const auto payloads = testsupport::TsPayloads(10, 7, 188);
    for (const Bytes& d : payloads) {
        Push(d, 0);
        Push(d, 1);
    }
    EXPECT_EQ(sink.Data(), testsupport::Concat(payloads));
    const auto warnings = assembler->TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("second path"), std::string::npos);
    EXPECT_TRUE(assembler->TakeWarnings().empty());
}

TEST_F(Assembler, ReportsLockAndTheMeasuredRate)
{
    AssemblerSettings s;
    s.lockHold = milliseconds(500);
    Make(s);
    EXPECT_FALSE(Stats().locked);
    const auto media = testsupport::RtpWrapAll(testsupport::TsPayloads(200, 7, 188), 0);
    for (const Bytes& d : media) {
        Push(d);
        Advance(milliseconds(10)); // 100 datagrams of 1316 bytes a second
    }
    const auto st = Stats();
    EXPECT_TRUE(st.locked);
    EXPECT_NEAR(double(st.tsRateBps), 1316.0 * 8 * 100, 1316.0 * 8 * 100 * 0.05);
    Advance(milliseconds(489)); // 499 ms after the last datagram
    EXPECT_TRUE(Stats().locked);
    Advance(milliseconds(1));
    EXPECT_FALSE(Stats().locked);
    EXPECT_EQ(Stats().tsRateBps, 0);
}

TEST_F(Assembler, SocketDropsAreLossOnlyWhereNoSequenceNumbersCanTellMore)
{
    // Bare UDP: whatever the kernel dropped is gone.
    Make();
    for (const Bytes& d : testsupport::TsPayloads(3, 7, 188))
        Push(d);
    assembler->OnSocketDrops(0);
    EXPECT_EQ(sink.Losses(), 0u);
    assembler->OnSocketDrops(5);
    EXPECT_EQ(sink.Losses(), 1u);
    EXPECT_EQ(Stats().socketDrops, 5u);

    // RTP: the drops show as gaps, and only a gap that stays open is loss.
    Make();
    sink.Clear();
    const auto media = testsupport::RtpWrapAll(testsupport::TsPayloads(200, 7, 188), 10);
    for (int i = 0; i < 200; ++i)
        if (i < 50 || i >= 53)
            Push(media[std::size_t(i)]);
    assembler->OnSocketDrops(3);
    Settle();
    EXPECT_EQ(Stats().socketDrops, 3u);
    EXPECT_EQ(Stats().lost, 3u);
    EXPECT_EQ(sink.Losses(), 3u) << "one report per datagram given up, none for the drops themselves";
}
