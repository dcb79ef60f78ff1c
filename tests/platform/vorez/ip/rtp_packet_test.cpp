/*
 * Tests the parsers that decide what a received datagram is: bare transport stream packets, RTP
 * around a payload, or an FEC packet. Valid input is built by the test helpers, and malformed
 * input is made from it by changing or cutting a few bytes, so each refusal has one known cause.
 * The parsers report through a return value and fill a view, whose payload offset is relative to
 * the datagram's start.
 */
#include <gtest/gtest.h>

#include "support/TestStream.h"
#include "vorez_ip/FecPacket.h"
#include "vorez_ip/RtpPacket.h"

using namespace vorez::ip;
using testsupport::Bytes;

// The buffers are filled with 0x47, the sync byte, so only the length decides. 1316 and 1428 are
// seven packets of 188 and 204 bytes; 1328 is a multiple of neither.
TEST(TsPacketSizeOf, AcceptsOneToSevenWholePacketsOfEitherSize)
{
    struct Case {
        std::size_t size;
        int expected;
    } cases[] = {{188, 188},   {376, 188}, {1316, 188}, {204, 204}, {1428, 204}, {8 * 188, 0},
                 {8 * 204, 0}, {187, 0},   {189, 0},    {1328, 0},  {0, 0}};
    for (const Case& c : cases) {
        Bytes d(c.size, 0x47);
        EXPECT_EQ(TsPacketSizeOf(d.data(), d.size()), c.expected) << c.size;
    }
    Bytes noSync(188, 0x00);
    EXPECT_EQ(TsPacketSizeOf(noSync.data(), noSync.size()), 0);
}

TEST(ParseRtp, FindsThePayloadBehindCsrcsExtensionAndPadding)
{
    const Bytes payload = testsupport::TsPayloads(1, 2, 188)[0];
    struct Case {
        // An extension of -1 means none, while 0 is an extension header without words, which still
        // takes 4 bytes. For {2, 1, 4} the payload starts at 12 + 8 + 4 + 4 = 28, and the 4
        // padding bytes must not count in its size.
        int csrc, extension, padding;
    } cases[] = {{0, -1, 0}, {3, -1, 0}, {0, 2, 0}, {0, 0, 0}, {2, 1, 4}, {0, -1, 1}};
    for (const Case& c : cases) {
        testsupport::RtpOptions o;
        o.csrcCount = c.csrc;
        o.extensionWords = c.extension;
        o.padding = c.padding;
        const Bytes d = testsupport::RtpWrap(payload, 0xfffe, o);
        RtpView v;
        ASSERT_TRUE(ParseRtp(d.data(), d.size(), v)) << c.csrc << " " << c.extension << " " << c.padding;
        EXPECT_EQ(v.seq, 0xfffe);
        EXPECT_EQ(v.ssrc, o.ssrc);
        ASSERT_EQ(v.payloadSize, payload.size());
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), v.body + v.payloadOffset));
    }
}

TEST(ParseRtp, RefusesMalformedDatagrams)
{
    const Bytes good = testsupport::RtpWrap(testsupport::TsPayloads(1, 1, 188)[0], 1);
    Bytes version1 = good;
    // The top two bits hold the version; 0x40 makes it 1 where RTP needs 2.
    version1[0] = 0x40;
    Bytes csrcBeyondEnd(good.begin(), good.begin() + 16);
    // 0x8f announces 15 CSRCs, so the header would need 12 + 60 = 72 bytes of the 16 present.
    csrcBeyondEnd[0] = 0x8f;
    Bytes extensionBeyondEnd(good.begin(), good.begin() + 20);
    extensionBeyondEnd[0] = 0x90;
    extensionBeyondEnd[14] = 0xff; // extension length in words
    Bytes paddingTooLong = good;
    paddingTooLong[0] |= 0x20;
    // The last byte gives the padding length, and 255 is more than the 188 bytes of payload.
    paddingTooLong.back() = 0xff;
    Bytes paddingZero = good;
    paddingZero[0] |= 0x20;
    // The padding length counts its own byte, so zero is not possible when the padding bit is set.
    paddingZero.back() = 0;
    const Bytes shortHeader(good.begin(), good.begin() + 11);
    for (const Bytes& d : {version1, csrcBeyondEnd, extensionBeyondEnd, paddingTooLong, paddingZero, shortHeader}) {
        RtpView v;
        EXPECT_FALSE(ParseRtp(d.data(), d.size(), v));
    }
}

TEST(ParseFec, ReadsColumnAndRowHeaders)
{
    // Twelve datagrams from 65530 cross the wrap. Column 1 covers 65531, 65535 and 3, hence offset
    // 4 and na 3; row 2 covers 2 to 5, hence offset 1 and na 4.
    const auto media = testsupport::RtpWrapAll(testsupport::TsPayloads(12, 7, 188), 65530);
    const testsupport::Fec fec = testsupport::MakeFec(media, 4, 3);
    ASSERT_EQ(fec.columns.size(), 4u);
    ASSERT_EQ(fec.rows.size(), 3u);
    FecView c, r;
    ASSERT_TRUE(ParseFec(fec.columns[1].data(), fec.columns[1].size(), c));
    EXPECT_FALSE(c.rowFec);
    EXPECT_EQ(c.snBase, 65531);
    EXPECT_EQ(c.offset, 4);
    EXPECT_EQ(c.na, 3);
    EXPECT_EQ(c.payloadSize, 1316u);
    ASSERT_TRUE(ParseFec(fec.rows[2].data(), fec.rows[2].size(), r));
    EXPECT_TRUE(r.rowFec);
    EXPECT_EQ(r.snBase, std::uint16_t(65530 + 8));
    EXPECT_EQ(r.offset, 1);
    EXPECT_EQ(r.na, 4);

    Bytes otherType = fec.rows[0];
    // The first 12 is the RTP header, the second the position within the FEC header behind it.
    otherType[12 + 12] |= 0x08; // type 1 is not XOR
    Bytes noCount = fec.rows[0];
    noCount[12 + 14] = 0;
    // 27 bytes is one short of the 12-byte RTP header plus the 16-byte FEC header.
    for (const Bytes& d : {otherType, noCount, Bytes(fec.rows[0].begin(), fec.rows[0].begin() + 27)}) {
        FecView v;
        EXPECT_FALSE(ParseFec(d.data(), d.size(), v));
    }
}
