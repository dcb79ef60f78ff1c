/*
 * Checks two lookups for SDI standards against fixed tables: the name of a video standard code,
 * and whether an I/O standard is an SDI one. The name lookup can change the code passed to it, so
 * each row also holds the code expected after the call. Codes without a name must give "-" and
 * stay as they were.
 */
#include "window_logic/SdiStandardNames.h"

#include <gtest/gtest.h>

namespace {

TEST(SdiStandardNames, EveryCodeHasItsNameAndTheOldSdCodesAreRewritten)
{
    struct Case {
        int code;
        const char* name;
        int codeAfter;
    };
    const Case cases[] = {
        {1, "525", 88},
        {2, "625", 89},
        {88, "525", 88},
        {89, "625", 89},
        {56, "1080p50A", 56},
        {57, "1080p50B", 57},
        {58, "1080p59.94A", 58},
        {59, "1080p59.94B", 59},
        {60, "1080p60A", 60},
        {61, "1080p60B", 61},
        {67, "1080i50", 67},
        {68, "1080i59.94", 68},
        {69, "1080i60", 69},
        {70, "1080p23.98", 70},
        {71, "1080p24", 71},
        {72, "1080p25", 72},
        {73, "1080p29.97", 73},
        {74, "1080p30", 74},
        {75, "1080psf23.98", 75},
        {76, "1080psf24", 76},
        {77, "1080psf25", 77},
        {78, "1080p29.97", 78},
        {79, "1080psf30", 79},
        {80, "720p23.98", 80},
        {81, "720p24", 81},
        {82, "720p25", 82},
        {83, "720p29.97", 83},
        {84, "720p30", 84},
        {85, "720p50", 85},
        {86, "720p59.94", 86},
        {87, "720p60", 87},
        {0, "-", 0},
        {3, "-", 3},
        {62, "-", 62},
        {90, "-", 90},
        {-1, "-", -1},
    };
    for (const Case& c : cases) {
        // The call writes through its argument, so it gets a copy: 1 gives "525" and leaves 88.
        int code = c.code;
        EXPECT_EQ(VideoStandardName(code), c.name) << c.code;
        EXPECT_EQ(code, c.codeAfter) << c.code;
    }
}

TEST(SdiStandardNames, OnlyTheSdiIoStandardsCarryAVideoStandard)
{
    for (int io : {32, 40, 47})
        EXPECT_TRUE(IsSdiIoStandard(io)) << io;
    // 34 and 37 lie between accepted values, so a plain range test from 32 to 47 would fail here.
    for (int io : {0, 31, 34, 37, 48})
        EXPECT_FALSE(IsSdiIoStandard(io)) << io;
}

} // namespace
