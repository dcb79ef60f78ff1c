// test-label: threads
#include "engine/recording/PidFilter.h"

#include "engine/threads/ThreadMessages.h"
#include "support/RecordingMainWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace testsupport;

using Bytes = std::vector<std::uint8_t>;
using testsupport::RecordingMainWindow;
using testsupport::ScopedMainWindow;

// A packet of the given PID whose payload bytes carry a sequence number, so
// that every kept packet can be traced back to its place in the input.
Bytes Packet(unsigned pid, int unit, std::uint8_t seq)
{
    // The parenthesised form makes `unit` bytes that all hold seq; the first four are then
    // overwritten as the header, so bytes from index 4 on carry the sequence number.
    Bytes p(unit, seq);
    p[0] = 0x47;
    // The 13-bit PID is split into its top five bits here and its low eight bits in the next byte.
    // PID 300 is 0x12C, which gives 0x01 and 0x2C; the mask leaves the three flag bits above the
    // PID at zero.
    p[1] = static_cast<std::uint8_t>((pid >> 8) & 0x1F);
    p[2] = static_cast<std::uint8_t>(pid & 0xFF);
    p[3] = 0x10;
    return p;
}

// Joins one packet per listed PID, numbered from 1. The number is a single byte that wraps to 0
// after 255, so in longer streams packets 256 places apart carry the same payload.
Bytes Stream(const std::vector<unsigned>& pids, int unit)
{
    Bytes s;
    std::uint8_t seq = 1;
    for (unsigned pid : pids) {
        Bytes p = Packet(pid, unit, seq++);
        s.insert(s.end(), p.begin(), p.end());
    }
    return s;
}

// The expected form of a replaced packet: the leading `unit` bytes of the template, which holds
// enough for a 204-byte packet as well as a 188-byte one.
Bytes NullOf(int unit)
{
    const auto& t = NullPacketTemplate();
    return Bytes(t.begin(), t.begin() + unit);
}

// Takes the input by value because the filter overwrites it. The output comes in two parts, the
// head first and then the kept bytes at the start of the buffer, and they must be joined in that
// order. The carry in `f` is not reset, so a second call goes on where the first ended.
Bytes FilterWhole(PidFilter& f, Bytes in, int unit, PidFilterMode mode)
{
    PidFilterResult r = f.FilterInPlace(in.data(), in.size(), unit, mode);
    EXPECT_EQ(r.consumed, in.size());
    Bytes out(r.head, r.head + r.headLength);
    out.insert(out.end(), in.begin(), in.begin() + r.length);
    return out;
}

// The refusal defaults to None, so accepted rows leave it out. The ranges of a row count only when
// it is accepted; a refused expression must come back with none.
struct ParseCase {
    const char* expression;
    bool accepted;
    std::vector<PidRange> ranges;
    int unexpected;
    PidRefusal refusal = PidRefusal::None;
};

TEST(PidExpression, ParsesRangesRefusalsAndSkippedCharacters)
{
    // Skipped characters do not end a number: in "1-2-3" the second hyphen is dropped and counted,
    // and the digits 2 and 3 join to 23. A tab is skipped the same way, so "1\t2" reads as 12,
    // while a space separates. A hyphen without a digit directly on both sides, as in "7- 9" or
    // "7--9", refuses the whole expression.
    const std::vector<ParseCase> cases = {
        {"101-120 3560", true, {{101, 120}, {3560, 3560}}, 0},
        {"101-120 3560 4100 4500-4600", true, {{101, 120}, {3560, 3560}, {4100, 4100}, {4500, 4600}}, 0},
        {"   7    9  ", true, {{7, 7}, {9, 9}}, 0},
        {"", true, {}, 0},
        {"    ", true, {}, 0},
        {"-5", false, {}, 0, PidRefusal::Form},
        {"7- 9", false, {}, 0, PidRefusal::Form},
        {"7--9", false, {}, 0, PidRefusal::Form},
        {"5-", false, {}, 0, PidRefusal::Form},
        {"1-2-3", true, {{1, 23}}, 1},
        {"12a3", true, {{123, 123}}, 1},
        {"1\t2", true, {{12, 12}}, 1},
        {"5 \xC3\xA9 6", true, {{5, 5}, {6, 6}}, 1}, // one character, two bytes
        {"0 8191", true, {{0, 0}, {8191, 8191}}, 0},
        // Above the largest PID: refused, never wrapped (70000 would be 4464 in 16 bits).
        {"70000", false, {}, 0, PidRefusal::PidTooLarge},
        {"8192", false, {}, 0, PidRefusal::PidTooLarge},
        {"100-8192", false, {}, 0, PidRefusal::PidTooLarge},
        {"99999999999999999999", false, {}, 0, PidRefusal::PidTooLarge},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.expression);
        PidExpressionResult r = ParsePidExpression(c.expression);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.unexpectedCharacters, c.unexpected);
        EXPECT_EQ(r.refusal, c.refusal);
        // A refusal must leave nothing half-parsed behind: "100-8192" has a valid lower end, yet
        // no range may come back.
        if (c.accepted)
            EXPECT_EQ(r.ranges, c.ranges);
        else
            EXPECT_TRUE(r.ranges.empty());
    }
}

TEST(PidExpression, HoldsAtMost256Entries)
{
    std::string expr;
    for (int i = 0; i < 256; ++i)
        expr += std::to_string(i) + " ";
    PidExpressionResult r = ParsePidExpression(expr);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.ranges.size(), 256u);
    // The expression ends in a space, so "300" becomes a 257th entry instead of extending 255 to
    // 255300. It is a valid PID, which leaves the count as the sole ground for refusal.
    EXPECT_EQ(ParsePidExpression(expr + "300").refusal, PidRefusal::TooManyEntries);
}

// The worker's side: the operator hears of every skipped character and of a
// refusal through a box that does not wait; a refusal keeps the old table.
TEST(PidExpression, ApplyingTellsTheOperatorAndKeepsTheTableOnRefusal)
{
    RecordingMainWindow window;
    ScopedMainWindow installed(window);
    PidFilter f;
    EXPECT_EQ(ApplyPidFilterExpression("101-120 3560", f), 1);
    const std::vector<PidRange> first = {{101, 120}, {3560, 3560}};
    EXPECT_EQ(f.GetRanges(), first);
    EXPECT_TRUE(window.Posted().empty());

    // The return value is 0 on a refusal and 1 when the table was replaced. The ranges set before
    // must still be there afterwards.
    EXPECT_EQ(ApplyPidFilterExpression("7- 9", f), 0);
    EXPECT_EQ(f.GetRanges(), first);
    ASSERT_EQ(window.Posted().size(), 1u);
    EXPECT_EQ(window.Posted()[0].msg, WM_SHOW_MESSAGE_BOX);
    EXPECT_EQ(window.Posted()[0].text, "Not a correct expression!");
    EXPECT_EQ(window.Posted()[0].flags & MB_ICONMASK, MB_ICONERROR);

    window.Clear();
    // Skipped characters do not stop the table from being replaced. The 'a' and the 'x' are
    // dropped, which gives 123 and 1, and one message is posted for each of the two.
    EXPECT_EQ(ApplyPidFilterExpression("12a3 1x", f), 1);
    EXPECT_EQ(f.GetRanges(), (std::vector<PidRange>{{123, 123}, {1, 1}}));
    ASSERT_EQ(window.Posted().size(), 2u);
    for (const auto& m : window.Posted())
        EXPECT_EQ(m.text, "Unexpected character. Please check your expression");

    window.Clear();
    EXPECT_EQ(ApplyPidFilterExpression("70000", f, false), 0); // from afar: the log only
    EXPECT_TRUE(window.Posted().empty());
    EXPECT_EQ(f.GetRangeCount(), 2);
}

// Listed PID 100 and range 300-310; 200 is not listed; 0x1FFF is listed too
// but NULL packets never match.
const std::vector<PidRange> kTable = {{100, 100}, {300, 310}, {0x1FFF, 0x1FFF}};

// What becomes of a packet: passed through byte for byte, replaced by the NULL packet template, or
// removed from the output so that the stream gets shorter.
enum Fate { Kept, Nulled, Dropped };

struct EffectCase {
    bool positive;
    bool dropNull;
    Fate listed, other, null;
};

TEST(PidFilter, EffectsPerPacketForEveryModeAndPacketSize)
{
    // Positive mode takes out the listed PIDs and negative mode takes out the others; dropNull
    // decides whether a packet taken out is replaced or removed. NULL packets follow the mode, not
    // the table: without dropNull, positive mode passes them with their own payload, while
    // negative mode overwrites them with the template.
    const std::vector<EffectCase> cases = {
        {true, false, Nulled, Kept, Kept},
        {true, true, Dropped, Kept, Dropped},
        {false, false, Kept, Nulled, Nulled},
        {false, true, Kept, Dropped, Dropped},
    };
    const std::vector<unsigned> pids = {100, 200, 0x1FFF, 305, 200, 100, 0x1FFF};
    for (int unit : {188, 204}) {
        for (const EffectCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "unit " << unit << " positive " << c.positive << " drop " << c.dropNull);
            PidFilter f;
            f.SetRanges(kTable);
            const Bytes in = Stream(pids, unit);
            Bytes expected;
            for (std::size_t k = 0; k < pids.size(); ++k) {
                const unsigned pid = pids[k];
                // The NULL PID is tested first because kTable lists it too; the listed fate would
                // otherwise be expected for it.
                const Fate fate = pid == 0x1FFF ? c.null : (pid == 200 ? c.other : c.listed);
                Bytes p(in.begin() + k * unit, in.begin() + (k + 1) * unit);
                if (fate == Nulled)
                    p = NullOf(unit);
                if (fate != Dropped)
                    expected.insert(expected.end(), p.begin(), p.end());
            }
            EXPECT_EQ(FilterWhole(f, in, unit, {c.positive, c.dropNull}), expected);

            // The copying form returns no separate head: bytes carried over from an earlier piece
            // go into the same output, so the buffer needs kOutputSlack bytes beyond the length of
            // the piece.
            std::vector<std::uint8_t> out(in.size() + PidFilter::kOutputSlack);
            std::size_t consumed = 0;
            PidFilter g;
            g.SetRanges(kTable);
            const std::size_t n =
                g.FilterPids(in.data(), in.size(), out.data(), unit, {c.positive, c.dropNull}, &consumed);
            EXPECT_EQ(consumed, in.size());
            EXPECT_EQ(Bytes(out.begin(), out.begin() + n), expected);
        }
    }
}

TEST(PidFilter, NullPacketTemplateAndReplaced204BytePackets)
{
    const auto& t = NullPacketTemplate();
    EXPECT_EQ(t[0], 0x47);
    EXPECT_EQ(t[1], 0x1F);
    EXPECT_EQ(t[2], 0xFF);
    EXPECT_EQ(t[3], 0x10);
    for (int i = 4; i < 188; ++i)
        ASSERT_EQ(t[i], 0xFF) << i;
    for (int i = 188; i < 204; ++i)
        ASSERT_EQ(t[i], 0x00) << i;

    PidFilter f;
    f.SetRanges(std::vector<PidRange>{{100, 100}});
    // The input packet has its sequence number in the last 16 bytes too. After the replacement
    // they must be zero, so nothing of the original packet shows through behind the 188 bytes.
    const Bytes out = FilterWhole(f, Stream({100}, 204), 204, {true, false});
    Bytes expected = NullOf(188);
    expected.resize(204, 0x00);
    EXPECT_EQ(out, expected);
}

TEST(PidFilter, EmptyTableKeepsAllWhenPositiveAndReplacesAllWhenNegative)
{
    // 8191 and 0x1FFF are the same value, so the last two packets are both NULL packets. The input
    // is four whole packets, so no carry passes between the three calls on the same filter.
    const Bytes in = Stream({0, 17, 8191, 0x1FFF}, 188);
    PidFilter f;
    EXPECT_EQ(FilterWhole(f, in, 188, {true, false}), in);
    Bytes nulls;
    for (int i = 0; i < 4; ++i) {
        Bytes n = NullOf(188);
        nulls.insert(nulls.end(), n.begin(), n.end());
    }
    EXPECT_EQ(FilterWhole(f, in, 188, {false, false}), nulls);
    EXPECT_TRUE(FilterWhole(f, in, 188, {false, true}).empty());
}

// Filtering a stream cut into pieces at arbitrary places (also one to three
// bytes before a cut) gives exactly what filtering it whole gives.
TEST(PidFilter, PacketsSplitAcrossPiecesComeOutWhole)
{
    // The fixed seed gives the same packets and the same random cuts at each run, so a failing
    // trace can be repeated.
    std::mt19937 rng(7);
    std::vector<unsigned> pids;
    for (int i = 0; i < 400; ++i)
        pids.push_back(std::vector<unsigned>{100, 200, 0x1FFF, 305, 8191}[rng() % 5]);
    // Each list of lengths is repeated until the stream ends. With 188-byte packets, length 187
    // moves the cut one byte towards the packet start each time and 189 one byte away from it, so
    // cuts fall on every header position.
    const std::vector<std::vector<std::size_t>> cutPatterns = {
        {1}, {2}, {3}, {4}, {5}, {187}, {189}, {1, 2, 3, 500}, {203, 1, 205}, {1000, 7}};
    for (int unit : {188, 204}) {
        const Bytes in = Stream(pids, unit);
        for (const PidFilterMode mode :
             std::vector<PidFilterMode>{{true, false}, {true, true}, {false, false}, {false, true}}) {
            PidFilter whole;
            whole.SetRanges(kTable);
            const Bytes expected = FilterWhole(whole, in, unit, mode);
            // The bound is inclusive on purpose: the index one past the last list stands for
            // random lengths from 1 to 700.
            for (std::size_t pattern = 0; pattern <= cutPatterns.size(); ++pattern) {
                SCOPED_TRACE(testing::Message() << "unit " << unit << " mode " << mode.positive << mode.dropNull
                                                << " pattern " << pattern);
                // Both filters keep their place within a packet from one piece to the next, so
                // each cut pattern needs fresh ones.
                PidFilter inPlace, copy;
                inPlace.SetRanges(kTable);
                copy.SetRanges(kTable);
                Bytes outInPlace, outCopy, work;
                std::size_t pos = 0, step = 0;
                while (pos < in.size()) {
                    std::size_t len = pattern < cutPatterns.size()
                                          ? cutPatterns[pattern][step++ % cutPatterns[pattern].size()]
                                          : 1 + rng() % 700;
                    len = std::min(len, in.size() - pos);
                    work.assign(in.begin() + pos, in.begin() + pos + len);
                    PidFilterResult r = inPlace.FilterInPlace(work.data(), len, unit, mode);
                    ASSERT_EQ(r.consumed, len);
                    // The PID lies in the second and third bytes of a packet, so only the first
                    // few bytes have to wait for a decision. If their packet is kept they come out
                    // as the head of a later piece, ahead of that piece's own bytes.
                    ASSERT_LE(r.headLength, 3u);
                    outInPlace.insert(outInPlace.end(), r.head, r.head + r.headLength);
                    outInPlace.insert(outInPlace.end(), work.begin(), work.begin() + r.length);

                    Bytes out(len + PidFilter::kOutputSlack);
                    std::size_t consumed = 0;
                    std::size_t n = copy.FilterPids(in.data() + pos, len, out.data(), unit, mode, &consumed);
                    ASSERT_EQ(consumed, len);
                    outCopy.insert(outCopy.end(), out.begin(), out.begin() + n);
                    pos += len;
                }
                EXPECT_EQ(outInPlace, expected);
                EXPECT_EQ(outCopy, expected);
            }
        }
    }
}

// A part at a time gives what one pass over the whole piece gives, wherever
// the part boundaries fall in the packets (also one to three bytes into one,
// before its PID is known); a write that fails ends the piece.
TEST(PidFilter, PartAtATimeGivesTheOutputOfTheWholePiece)
{
    struct Case {
        const char* what;
        PidFilterMode mode;
    };
    const std::vector<Case> cases = {{"replacement", {true, false}},
                                     {"keep-only", {false, false}},
                                     {"NULL dropping", {true, true}},
                                     {"keep-only, NULL dropping", {false, true}}};
    std::mt19937 rng(11);
    std::vector<unsigned> pids;
    for (int i = 0; i < 1500; ++i) // beyond two whole parts
        pids.push_back(std::vector<unsigned>{100, 200, 0x1FFF, 305, 8191}[rng() % 5]);
    for (int unit : {188, 204}) {
        const Bytes in = Stream(pids, unit);
        for (const Case& c : cases) {
            PidFilter whole;
            whole.SetRanges(kTable);
            const Bytes expected = FilterWhole(whole, in, unit, c.mode);
            // Part sizes that do not divide the packet size shift the boundary from packet to
            // packet. A part of 3 bytes is shorter than a header, and one of 189 moves on by one
            // byte per 188-byte packet.
            for (std::size_t part : {std::size_t{3}, std::size_t{189}, std::size_t{1001}, PidFilter::kFilterPart}) {
                SCOPED_TRACE(testing::Message() << c.what << ", unit " << unit << ", part " << part);
                PidFilter f;
                f.SetRanges(kTable);
                Bytes work = in, out;
                const bool all = f.FilterInParts(
                    work.data(), work.size(), unit, c.mode,
                    [&](const std::uint8_t* p, std::size_t n) {
                        out.insert(out.end(), p, p + n);
                        // The result of the callback tells FilterInParts whether the write
                        // succeeded; true lets it go on to the next part.
                        return true;
                    },
                    part);
                EXPECT_TRUE(all);
                EXPECT_EQ(out, expected);
            }
        }
    }

    PidFilter f;
    // Replacement keeps the length, so 1500 packets of 188 bytes, 282,000 bytes, would take about
    // 282 writes of 1000. The callback accepts the first and fails the second, so a count of 2
    // shows that nothing is written after a failure.
    Bytes work = Stream(pids, 188);
    int writes = 0;
    EXPECT_FALSE(f.FilterInParts(
        work.data(), work.size(), 188, {true, false}, [&](const std::uint8_t*, std::size_t) { return ++writes < 2; },
        1000));
    EXPECT_EQ(writes, 2);
}

TEST(PidFilter, ResetCarryStartsAtAPacketStart)
{
    PidFilter f;
    f.SetRanges(std::vector<PidRange>{{100, 100}});
    Bytes part = Stream({100}, 188);
    part.resize(50);
    FilterWhole(f, part, 188, {true, true}); // half a dropped packet carried over
    // The piece ended 50 bytes into a dropped packet. Without the reset the filter would take the
    // first 138 bytes of the next piece for the rest of it and drop them.
    f.ResetCarry();
    const Bytes next = Stream({200}, 188);
    EXPECT_EQ(FilterWhole(f, next, 188, {true, true}), next);
}

TEST(PidFilter, TableReplacedWhileFilteringIsUsedWholePerPiece)
{
    PidFilter f;
    // One half of the piece has PID 1000 and the other 1001, while the setter lists both or
    // neither. A table seen half-changed would replace just one half, which matches neither
    // accepted output.
    std::vector<unsigned> pids(64, 1000);
    pids.insert(pids.end(), 64, 1001);
    const Bytes in = Stream(pids, 188);
    PidFilter all;
    all.SetRanges(std::vector<PidRange>{{1000, 1001}});
    // A single range over both PIDs gives the same output as the two separate entries the setter
    // uses.
    const Bytes nulls = FilterWhole(all, in, 188, {true, false});

    std::atomic<bool> stop{false};
    std::thread setter([&] {
        const std::vector<PidRange> both = {{1000, 1000}, {1001, 1001}};
        while (!stop.load()) {
            f.SetRanges(both);
            f.SetRanges(std::span<const PidRange>{});
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const Bytes out = FilterWhole(f, in, 188, {true, false});
        ASSERT_TRUE(out == in || out == nulls) << "a piece was filtered with a mixed table";
    }
    // The setter loops until it sees this flag, so it has to be set before the join.
    stop = true;
    setter.join();
}

} // namespace
