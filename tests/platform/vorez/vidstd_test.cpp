// Descriptions of the SDI video standards and the frame sizes they give.
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>

namespace {

TEST(VzSimVidStd, DescriptionsAreConsistentForEveryCode)
{
    for (int code = 50; code <= 89; ++code) {
        VzVidStdInfo i;
        ASSERT_EQ(VzGetVidStdInfo(code, i), VOREZ_OK) << code;
        EXPECT_EQ(i.segments[0] + i.segments[1] + i.segments[2] + i.segments[3], i.symbolsPerLine) << code;
        EXPECT_GT(i.segments[1], 0) << code;
        EXPECT_EQ(i.field1First, 1) << code;
        EXPECT_LT(i.field1ActiveFirst, i.field1ActiveLast) << code;
        if (i.twoFields) {
            EXPECT_EQ(i.field2First, i.field1Last + 1) << code;
            EXPECT_EQ(i.field2Last, i.linesPerFrame) << code;
            // Written with + 1 so that active picture may run up to the very last line of field 2.
            EXPECT_LT(i.field2ActiveLast, i.field2Last + 1) << code;
        } else {
            EXPECT_EQ(i.field1Last, i.linesPerFrame) << code;
            EXPECT_EQ(i.field2First, 0) << code;
        }
        EXPECT_EQ(VzSdiFrameSize(code, true) % 8, 0) << code;
    }
}

TEST(VzSimVidStd, KnownStandardsAndUnknownCodes)
{
    // The sizes are lines times symbols, at one byte a symbol for 8 bit and ten bits a symbol for
    // 10 bit, rounded up to a multiple of 8. For code 88, 525 * 1716 gives 900900 bytes, raised by
    // 4, and 1126125 bytes, raised by 3.
    struct Row {
        int code;
        int twoFields, lines, symbols, rateNum, rateDen;
        std::int64_t frame10, frame8;
    } rows[] = {
        {89, 1, 625, 1728, 25, 1, 1350000, 1080000},
        {2, 1, 625, 1728, 25, 1, 1350000, 1080000}, // alias of 89
        {88, 1, 525, 1716, 30000, 1001, 1126125 + 3, 900900 + 4},
        {67, 1, 1125, 5280, 25, 1, 7425000, 5940000},
        {85, 0, 750, 3960, 50, 1, 3712500 + 4, 2970000},
        {56, 0, 1125, 5280, 50, 1, 7425000, 5940000},
        {64, 0, 2250, 10560, 25, 1, 29700000, 23760000},
    };
    for (const auto& r : rows) {
        VzVidStdInfo i;
        ASSERT_EQ(VzGetVidStdInfo(r.code, i), VOREZ_OK);
        EXPECT_EQ(i.twoFields, r.twoFields) << r.code;
        EXPECT_EQ(i.linesPerFrame, r.lines) << r.code;
        EXPECT_EQ(i.symbolsPerLine, r.symbols) << r.code;
        EXPECT_EQ(i.frameRateNum, r.rateNum) << r.code;
        EXPECT_EQ(i.frameRateDen, r.rateDen) << r.code;
        EXPECT_EQ(VzSdiFrameSize(r.code, true), r.frame10) << r.code;
        EXPECT_EQ(VzSdiFrameSize(r.code, false), r.frame8) << r.code;
    }
    for (int code : {0, 3, 49, 90, -1}) {
        VzVidStdInfo i;
        EXPECT_EQ(VzGetVidStdInfo(code, i), VOREZ_E_INVALID_ARG) << code;
        EXPECT_EQ(i.linesPerFrame, -1);
        EXPECT_EQ(i.symbolsPerLine, -1);
        // An unknown code still gives a positive size, so a caller can't detect it by testing for
        // zero.
        EXPECT_EQ(VzSdiFrameSize(code, true), 8) << "an unknown standard gives 8";
    }
    vzsim::InjectFailure("VzGetVidStdInfo", VOREZ_E_INTERNAL);
    VzVidStdInfo i;
    EXPECT_EQ(VzGetVidStdInfo(67, i), VOREZ_E_INTERNAL);
    EXPECT_EQ(VzSdiFrameSize(67, true), 7425000) << "the library's own use is not hit";
    vzsim::ClearFailures();
}

} // namespace
