// Ring rules and the record layout, on private memory.
#include "support/TestArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"

#include <gtest/gtest.h>

#include <cstring>

using SnmpRing::RingResult;

namespace {

using namespace testsupport;
// Sets the indices directly, past the ring functions, so that a test can start anywhere and can
// also plant values the ring itself would not produce.
void SetIndices(LocalArea& a, std::uint16_t r, std::uint16_t w)
{
    a.Header()->readIndex = r;
    a.Header()->writeIndex = w;
}

// Puts the number into seq and its two bytes at both ends of the value: 0xABCD gives 0xCD in
// value[0] and 0xAB in value[959]. A record copied only in part would show at the far end.
SnmpLinkRecord Numbered(std::uint16_t n)
{
    SnmpLinkRecord r{};
    r.seq = n;
    r.value[0] = static_cast<std::uint8_t>(n);
    r.value[959] = static_cast<std::uint8_t>(n >> 8);
    return r;
}

// The first four bytes are left out because the two 16-bit indices are kept there. The rest of
// slot 0 must stay zero, since records go into slots 1 to 1023 only.
bool SlotZeroUntouched(LocalArea& a)
{
    const auto* p = static_cast<const std::uint8_t*>(a.Data());
    for (std::size_t i = 4; i < SNMP_SLOT_SIZE; ++i)
        if (p[i] != 0)
            return false;
    return true;
}
} // namespace

// Equal indices mean empty, so one of the 1023 slots has to stay unused and 1022 is full. When the
// write index is behind, the count goes round the end: read 5 and write 4 give 1023 - 1 = 1022,
// read 1023 and write 1 give 1. An index of 0 or above 1023 is corrupt and counts as no records.
TEST(Ring, StateFollowsTheIndices)
{
    struct Case {
        std::uint16_t r, w;
        RingResult state;
        unsigned count;
    };
    const Case cases[] = {
        {1, 1, RingResult::Empty, 0},      {1023, 1023, RingResult::Empty, 0}, {1, 1023, RingResult::Full, 1022},
        {5, 4, RingResult::Full, 1022},    {4, 5, RingResult::Ok, 1},          {1023, 1, RingResult::Ok, 1},
        {0, 1, RingResult::Corrupt, 0},    {1, 0, RingResult::Corrupt, 0},     {1, 1024, RingResult::Corrupt, 0},
        {5000, 3, RingResult::Corrupt, 0},
    };
    for (const Case& c : cases) {
        LocalArea a;
        SetIndices(a, c.r, c.w);
        EXPECT_EQ(SnmpRing::State(a.Data()), c.state) << c.r << "/" << c.w;
        EXPECT_EQ(SnmpRing::Count(a.Data()), c.count) << c.r << "/" << c.w;
    }
    EXPECT_EQ(SnmpRing::Next(1022), 1023);
    EXPECT_EQ(SnmpRing::Next(1023), 1);
}

// The start decides where the wrap falls: from 1 the records fill slots 1 to 1022 without one,
// from 700 it comes in the middle, and from 1023 right after the first record.
TEST(Ring, HoldsAtMost1022RecordsAndKeepsTheirOrderAcrossTheWrap)
{
    for (std::uint16_t start : {std::uint16_t(1), std::uint16_t(700), std::uint16_t(1023)}) {
        LocalArea a;
        SetIndices(a, start, start);
        for (std::uint16_t n = 0; n < 1022; ++n)
            ASSERT_EQ(SnmpRing::Write(a.Data(), Numbered(n)), RingResult::Ok) << n;
        // A full ring refuses the record and must not overwrite the oldest; the reads below still
        // have to find the numbers 0 to 1021 in order.
        EXPECT_EQ(SnmpRing::Write(a.Data(), Numbered(9999)), RingResult::Full);
        EXPECT_TRUE(SnmpRing::IsFull(a.Data()));
        SnmpLinkRecord out;
        for (std::uint16_t n = 0; n < 1022; ++n) {
            ASSERT_EQ(SnmpRing::Read(a.Data(), out), RingResult::Ok);
            EXPECT_EQ(out.seq, n);
            EXPECT_EQ(out.value[959], static_cast<std::uint8_t>(n >> 8));
        }
        EXPECT_EQ(SnmpRing::Read(a.Data(), out), RingResult::Empty);
        EXPECT_TRUE(SlotZeroUntouched(a)) << "start " << start;
        EXPECT_TRUE(SnmpRing::IsValidIndex(a.Header()->readIndex));
    }
}

// The record itself goes into slot 1023, the last of the area. Only the index moves on to 1, for
// the writer first and then for the reader.
TEST(Ring, IndexAfter1023IsOneAndSlotZeroIsNeverWritten)
{
    LocalArea a;
    SetIndices(a, 1023, 1023);
    ASSERT_EQ(SnmpRing::Write(a.Data(), Numbered(0xABCD)), RingResult::Ok);
    EXPECT_EQ(a.Header()->writeIndex, 1);
    SnmpLinkRecord out;
    ASSERT_EQ(SnmpRing::Read(a.Data(), out), RingResult::Ok);
    EXPECT_EQ(out.seq, 0xABCD);
    EXPECT_EQ(a.Header()->readIndex, 1);
    EXPECT_TRUE(SlotZeroUntouched(a));
}

TEST(Ring, CorruptIndicesAreRefusedAndRepairedWithoutLeavingTheArea)
{
    // The area is exactly 1 MiB: any slot computed from a bad index would
    // fall outside it (and the address sanitizer would say so).
    struct Case {
        std::uint16_t r, w, afterR, afterW;
    };
    // Repair trusts a valid write index and moves the reader to it, so 5000/10 becomes 10/10. With
    // a bad write index both go back to 1, even if the read index was valid, as in 10/0xFFFF.
    // Either way the ring ends up empty and unread records are given up.
    const Case cases[] = {{5000, 10, 10, 10}, {10, 0xFFFF, 1, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        LocalArea a;
        SetIndices(a, c.r, c.w);
        SnmpLinkRecord out;
        EXPECT_EQ(SnmpRing::Read(a.Data(), out), RingResult::Corrupt);
        EXPECT_EQ(SnmpRing::Write(a.Data(), Numbered(1)), RingResult::Corrupt);
        // Tries the two nearest values outside the range: 0 in the case with zero indices, 1024 in
        // the others. A caller has to expect a null pointer from Slot.
        EXPECT_EQ(SnmpRing::Slot(a.Data(), c.r == 0 ? 0 : 1024), nullptr);
        SnmpRing::Repair(a.Data());
        EXPECT_EQ(a.Header()->readIndex, c.afterR);
        EXPECT_EQ(a.Header()->writeIndex, c.afterW);
        EXPECT_EQ(SnmpRing::State(a.Data()), RingResult::Empty);
    }
}

// Both sides share this layout in memory, so a moved field would break the exchange. The whole
// 1024 bytes are compared, which also requires each byte not set here to be zero.
TEST(Record, ConnectAndTrapRecordsHaveTheirBytesWhereTheFormatSays)
{
    std::uint8_t expected[1024] = {};
    const SnmpLinkRecord connect = SnmpRecord::MakeConnect(4, 3);
    expected[0x002] = 0x93; // 47251 = 0xB893, little-endian
    expected[0x003] = 0xB8;
    expected[0x004] = 4;
    expected[0x005] = 3;
    expected[0x022] = SNMP_REC_CONNECT;
    EXPECT_EQ(std::memcmp(&connect, expected, sizeof expected), 0);

    const SnmpLinkRecord trap = SnmpRecord::MakeTrap(0x0107, 4, 1, 2, "hi");
    std::uint8_t t[1024] = {};
    // The sequence number 0x0107 is stored low byte first, so 07 comes before 01.
    t[0x000] = 0x07;
    t[0x001] = 0x01;
    t[0x002] = 0x93;
    t[0x003] = 0xB8;
    t[0x004] = 4;
    t[0x005] = 1;
    t[0x006] = 1;
    t[0x007] = 2;
    t[0x022] = SNMP_REC_TRAP;
    t[0x023] = 1;
    t[0x024] = 2;
    t[0x026] = SNMP_ASN_OCTETSTRING;
    t[0x028] = 'h';
    t[0x029] = 'i';
    EXPECT_EQ(std::memcmp(&trap, t, sizeof t), 0);
}

// Each field has its own limit. A trap text is cut at 956 bytes and SetText at 959, which leaves
// room for a closing 0 in the 960-byte value.
TEST(Record, TextsAndSuffixesNeverLeaveTheirFields)
{
    const SnmpLinkRecord trap = SnmpRecord::MakeTrap(1, 4, 1, 1, std::string(2000, 'x'));
    EXPECT_EQ(trap.valueLength, 956);
    EXPECT_EQ(SnmpRecord::TextLength(trap), 956u);
    EXPECT_EQ(trap.value[956], 0);

    SnmpLinkRecord r{};
    EXPECT_EQ(SnmpRecord::SetText(r, std::string(5000, 'y')), 959u);
    EXPECT_EQ(r.value[959], 0);

    std::memset(r.value, 'z', sizeof r.value); // no 0 byte at all
    std::memset(r.oidSuffix, 7, sizeof r.oidSuffix);
    // With no 0 byte to find, the search has to end at the field's size, 960 here and 30 for the
    // suffix, and not run on into the bytes behind it.
    EXPECT_EQ(SnmpRecord::TextLength(r), 960u);
    EXPECT_EQ(SnmpRecord::Text(r).size(), 960u);
    EXPECT_EQ(SnmpRecord::SuffixLength(r), 30u);

    const std::uint8_t ok[] = {4, 1, 2, 7};
    EXPECT_TRUE(SnmpRecord::SetSuffix(r, ok, 4));
    EXPECT_EQ(SnmpRecord::SuffixLength(r), 4u);
    const std::uint8_t withZero[] = {4, 0, 2};
    // A suffix ends at its first 0, so a 0 inside would silently shorten 4.0.2 to 4. It is refused
    // instead.
    EXPECT_FALSE(SnmpRecord::SetSuffix(r, withZero, 3));
    const std::uint8_t tooMany[30] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Thirty parts would fill the field and leave no room for the closing 0; 29 is the longest
    // suffix accepted.
    EXPECT_FALSE(SnmpRecord::SetSuffix(r, tooMany, 30));
    EXPECT_TRUE(SnmpRecord::SetSuffix(r, tooMany, 29));
}
