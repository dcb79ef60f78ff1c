/*
 * Checks bit packing in BitWriter and the exact bytes of the SDI header against values worked out
 * by hand. Two helpers make signal descriptions, BuildSdiFileHeader combines one with a standard
 * code, a pixel format and a frame count, and Bytes turns the result into a vector to compare.
 * Picture size, rate and aspect come from the table by code, while line counts and field ranges
 * come from the description, so a test can vary one without the other. The tests share no state
 * and can run in any order.
 */
#include "engine/recording/BitWriter.h"
#include "engine/recording/SdiFileHeader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const SdiFileHeader& header)
{
    // The buffer has room for the longest header; only the n bytes that Serialise reports are
    // kept, so the vector's size shows whether field 2 was written.
    std::uint8_t out[SdiFileHeader::kBufferSize] = {};
    const std::size_t n = header.Serialise(out);
    return std::vector<std::uint8_t>(out, out + n);
}

// 1080i50 as the device library describes it: two fields of 1125 lines.
SdiStandardDescription Interlaced1080()
{
    SdiStandardDescription d;
    d.known = true;
    d.twoFields = true;
    d.linesPerFrame = 1125;
    d.symbolsPerLine = 5280;
    // The four segments add up to the line: 560 + 4 + 4712 + 4 = 5280 symbols. Only the first two
    // appear in the expected header.
    d.segments[0] = 560;
    d.segments[1] = 4;
    d.segments[2] = 4712;
    d.segments[3] = 4;
    d.link = -1;
    // The header stores differences, not these line numbers: 563 - 1 = 562, the start 21 as it is,
    // then 560 - 21 = 539.
    d.field1 = {1, 563, 21, 560};
    d.field2 = {564, 1125, 584, 1123};
    return d;
}

// Leaves twoFields and field2 at their defaults, which gives the short one-field header. The
// segments and the range 26 to 745 are fixed whatever the line count, so use this only where they
// don't matter.
SdiStandardDescription Progressive(std::int32_t lines, std::int32_t symbols, std::int32_t link = -1)
{
    SdiStandardDescription d;
    d.known = true;
    d.linesPerFrame = lines;
    d.symbolsPerLine = symbols;
    d.segments[0] = 100;
    d.segments[1] = 200;
    d.link = link;
    d.field1 = {1, lines, 26, 745};
    return d;
}

TEST(BitWriter, PacksMixedWidthsMostSignificantBitFirst)
{
    std::uint8_t out[17] = {};
    BitWriter bits(out, sizeof out);
    bits.Put(0b101, 3);
    // 101 followed by 11111 makes the first byte, 0xBF.
    bits.Put(0x1F, 5);
    bits.Put(0xABCD, 16);
    bits.Put(0x1FF, 8); // wider than its field: the low bits stay
    for (int i = 0; i < 3; ++i)
        bits.Put(0x01020304u + i, 32); // crosses the 64-bit accumulator
    bits.Put(1, 1);
    // Flush returns bits, 129 here, while BytesEmitted counts the 16 whole bytes and leaves out
    // the last single bit.
    EXPECT_EQ(bits.Flush(), 3u + 5 + 16 + 8 + 96 + 1);
    const std::vector<std::uint8_t> expected = {0xBF, 0xAB, 0xCD, 0xFF, 1, 2, 3, 4, 1, 2, 3, 5, 1, 2, 3, 6};
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + bits.BytesEmitted()), expected);
}

TEST(BitWriter, ThrowsWhenTheOutputIsFull)
{
    std::uint8_t out[2] = {};
    BitWriter bits(out, sizeof out);
    bits.Put(0xFFFF, 16);
    try {
        bits.Put(1, 1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BitWriter out of bounds");
    }
    // The refused bit must not be counted, nor may it disturb the two bytes already written.
    EXPECT_EQ(bits.Flush(), 16u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
}

TEST(SdiFileHeader, TwoFieldStandardGivesTheFull54Bytes)
{
    // 0x4000 gives 10 bits per sample and the factor 1.25 in the frame size; the 4096 used in
    // other tests gives 8 bits and a factor of 1.
    const auto header = BuildSdiFileHeader(67, Interlaced1080(), 0x4000, 0);
    const std::vector<std::uint8_t> expected = {
        0x2E, 0x73, 0x64, 0x69, 0x00, 0x00, 0x70, 0x01, // magic, record size 112, version
        0x00, 0x71, 0x4B, 0xE8,                         // 1125 x 5280 x 1.25 = 7425000
        0x00, 0x00, 0x00, 0x00, 0x00,                   // frame count, reserved
        0x10, 0x00,                                     // class 2, codes (0, 0)
        0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00, 0x01, // 25/1
        0x10, 0x09,                                     // 16/9
        0x80, 0x0A,                                     // two fields, 10 bits
        0x07, 0x80, 0x04, 0x38,                         // 1920 x 1080
        0x80,                                           // field count 2
        0x04, 0x65, 0x02, 0x30, 0x00, 0x04,             // 1125 lines, segments 560, 4
        0x02, 0x32, 0x00, 0x15, 0x02, 0x1B,             // field 1: 562, 21, 539
        0x02, 0x31, 0x02, 0x48, 0x02, 0x1B,             // field 2: 561, 584, 539
    };
    EXPECT_EQ(header.Size(), 54u);
    EXPECT_EQ(Bytes(header), expected);
}

TEST(SdiFileHeader, OneFieldStandardEndsAfterField1)
{
    const auto header = BuildSdiFileHeader(85, Progressive(750, 3300), 4096, 1500);
    const auto bytes = Bytes(header);
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes[29], 0x00);
    EXPECT_EQ(bytes[30], 8);
    // The field count sits in the top two bits: 1 gives 0x40, 2 gives 0x80.
    EXPECT_EQ(bytes[35], 0x40);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 16),
              (std::vector<std::uint8_t>{0x00, 0x25, 0xC3, 0xF8, 0x00, 0x00, 0x05, 0xDC})); // 2475000, 1500
    // Rate 50/1, aspect 16:9, one field, 8 bits, then 1280 x 720, which follows from code 85 and
    // not from the 750 lines passed in.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 19, bytes.begin() + 35),
              (std::vector<std::uint8_t>{0, 0, 0, 50, 0, 0, 0, 1, 16, 9, 0x00, 8, 0x05, 0x00, 0x02, 0xD0}));
}

// The class starts three bits up in byte 17, and the first code straddles both bytes. Class 5 with
// codes (2, 1) gives 5 * 8 + 1 = 0x29, then 0x20 for the second code.
struct ClassCase {
    std::int32_t standard;
    std::int32_t link;
    std::uint8_t byte17;
    std::uint8_t byte18;
};

TEST(SdiFileHeader, InterfaceClassAndCodesByStandardAndLink)
{
    const ClassCase cases[] = {
        {88, -1, 0x00, 0x00}, {89, 0, 0x00, 0x00},  // class 0
        {56, -1, 0x18, 0x80}, {61, 7, 0x18, 0x80},  // 1080p50/60: class 3, (1, 0)
        {50, 0, 0x18, 0x80},  {55, 1, 0x18, 0x80},  // 2160p on one or two links
        {50, -1, 0x29, 0x20}, {53, 2, 0x29, 0x20},  // other links: class 5, (2, 1)
        {64, 0, 0x29, 0x20},  {62, -1, 0x29, 0x20}, // 2160p25, 2160p23.98
        {67, -1, 0x10, 0x00}, {85, 0, 0x10, 0x00},  // class 2
        {0, -1, 0x10, 0x00},
    };
    // The geometry stays the same throughout, so differences can come only from the standard and
    // the link.
    for (const auto& c : cases) {
        const auto bytes = Bytes(BuildSdiFileHeader(c.standard, Progressive(1125, 4400, c.link), 4096, 0));
        EXPECT_EQ(bytes[17], c.byte17) << "standard " << c.standard << " link " << c.link;
        EXPECT_EQ(bytes[18], c.byte18) << "standard " << c.standard << " link " << c.link;
    }
}

TEST(SdiFileHeader, StandardTableGivesPictureRateAndAspect)
{
    struct Row {
        std::int32_t code;
        std::uint16_t width, height;
        std::uint32_t num, den;
        std::uint8_t an, ad;
    };
    const Row rows[] = {
        {88, 720, 487, 30000, 1001, 4, 3}, {89, 720, 576, 25, 1, 4, 3},          {80, 1280, 720, 24000, 1001, 16, 9},
        {87, 1280, 720, 60, 1, 16, 9},     {72, 1920, 1080, 25, 1, 16, 9},       {78, 1920, 1080, 30000, 1001, 16, 9},
        {69, 1920, 1080, 30, 1, 16, 9},    {59, 1920, 1080, 60000, 1001, 16, 9}, {51, 3840, 2160, 50, 1, 16, 9},
        {54, 3840, 2160, 60, 1, 16, 9},    {66, 3840, 2160, 30, 1, 16, 9},
    };
    for (const auto& r : rows) {
        const VideoStandardInfo* info = FindVideoStandard(r.code);
        // Has to be an ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(info, nullptr) << r.code;
        EXPECT_EQ(info->width, r.width) << r.code;
        EXPECT_EQ(info->height, r.height) << r.code;
        EXPECT_EQ(info->rateNumerator, r.num) << r.code;
        EXPECT_EQ(info->rateDenominator, r.den) << r.code;
        EXPECT_EQ(info->aspectNumerator, r.an) << r.code;
        EXPECT_EQ(info->aspectDenominator, r.ad) << r.code;
    }
    // The codes from 50 to 89 have no gaps; 0 and 90 lie just outside what the table knows and
    // give null.
    for (std::int32_t code = 50; code <= 89; ++code)
        EXPECT_NE(FindVideoStandard(code), nullptr) << code;
    EXPECT_EQ(FindVideoStandard(0), nullptr);
    EXPECT_EQ(FindVideoStandard(90), nullptr);
}

TEST(SdiFileHeader, FrameSizeRoundsUpToEightAndIsEightWithoutDescription)
{
    EXPECT_EQ(SdiFrameSize(Progressive(1125, 4400), true), 6187504u); // 6187500 rounded up
    EXPECT_EQ(SdiFrameSize(Progressive(1125, 4400), false), 4950000u);
    EXPECT_EQ(SdiFrameSize(Progressive(525, 1716), true), 1126128u); // 1126125 rounded up
    EXPECT_EQ(SdiFrameSize(SdiStandardDescription{}, true), 8u);

    // No signal: the table fields stay 0 and the header still has its frame.
    const auto bytes = Bytes(BuildSdiFileHeader(0, SdiStandardDescription{}, 4096, 0));
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 12),
              (std::vector<std::uint8_t>{0, 0, 0, 8}));
    // Bytes 19 to 28 hold rate and aspect, 31 to 34 width and height. Bytes 29 and 30 are skipped
    // because the field flag and bit depth don't come from the table.
    for (int i = 19; i <= 28; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    for (int i = 31; i <= 34; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

} // namespace
