/*
 * Checks the arithmetic behind the recording size displays and the text of the ATSC channel lists.
 * The size tests run tables of inputs against exact numbers and strings, so a changed rounding or
 * unit threshold makes a row fail. Limits are given in MB of 1048576 bytes, and a bit rate turns
 * size into length or length into size. The channel test ties two functions together: the index
 * from AtscChannelLine has to point at the right entry of AtscChannelLines for the same band.
 */
#include "window_logic/AtscChannels.h"
#include "window_logic/SizeEstimate.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

// The cut is made on one megabyte and then multiplied by the limit. With code 2, 1048576 bytes
// hold 5577 whole packets of 188, or 1048476 bytes, ten times over; cutting all 10 MB at once
// would give 10485700. Code 3 works the same with 204: 5140 x 204 = 1048560.
TEST(SizeEstimate, TheFileSizeLimitIsCutToWholePacketsOfTransportStreams)
{
    struct Case {
        std::int32_t mode;
        bool truncate, ts;
        std::int32_t packetCode;
        std::int64_t bytes;
    };
    const Case cases[] = {
        {RECORD_MODE_FILE_SIZE, true, true, 2, 10 * 1048476LL},
        {RECORD_MODE_FILE_SIZE, true, true, 3, 10 * 1048560LL},
        {RECORD_MODE_FILE_SIZE, true, true, 0, 10485760},
        {RECORD_MODE_FILE_SIZE, true, false, 2, 10485760},
        {RECORD_MODE_FILE_SIZE, false, true, 2, 10485760},
        {RECORD_MODE_FILE_DURATION, true, true, 2, 0},
        {RECORD_MODE_MANUAL, true, true, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaxFileSizeBytes(c.mode, 10, c.truncate, c.ts, c.packetCode), c.bytes)
            << c.mode << " " << c.packetCode;
    // 4194304000 does not fit a signed 32-bit integer, so the product has to be formed in 64 bits.
    EXPECT_EQ(MaxFileSizeBytes(RECORD_MODE_FILE_SIZE, 4000, false, false, 0), 4000LL * 1048576);
}

TEST(SizeEstimate, TheDisplaysFollowModeOptionDeletionAndRate)
{
    struct Case {
        const char* name;
        // Rows give mode, option, deletion method, loop flag, file seconds, file MB, bit/s,
        // Mbit/s, age in hours and maximum of files. Bit/s converts between a file's size and
        // length; Mbit/s gives the total for deletion by age.
        SizeInputs in;
        // Fractions of a second are dropped: 5000 MB at 8000000 bit/s last 5242.88 s, expected as
        // 5242.
        std::optional<std::uint32_t> seconds;
        const char* durationText;
        SizeText file;
        // An absent total is not the same as a blank one: manual mode returns an empty SizeText,
        // an unknown option returns none.
        std::optional<SizeText> total;
        std::uint64_t bytes;
    };
    const std::int32_t D = RECORD_MODE_FILE_DURATION, S = RECORD_MODE_FILE_SIZE, M = RECORD_MODE_MANUAL;
    const std::int32_t one = RECORD_OPTION_SINGLE_FILE, many = RECORD_OPTION_MULTIPLE_FILES;
    // By age, 24 h at 8 Mbit/s make 24 x 3600 x 8 / 8 = 86400 MB, shown as 84.38 GB. A file longer
    // than the age shows its own size instead, compared in whole minutes: 113 MB at 262144 bit/s
    // last 3616 s, still 60 minutes against 1 h, so the total stays 450 MB.
    const Case cases[] = {
        {"size 2000 MB, 5 files by count",
         {S, many, DELETION_BY_COUNT, false, 30, 2000, 8000000, 8, 24, 5},
         2097,
         "",
         {"2000.00", "MB"},
         SizeText{"9.77", "(GB)"},
         2000ULL * 1048576},
        {"duration 3600 s at 8 Mbit/s, single",
         {D, one, DELETION_NONE, false, 3600, 10, 8000000, 8, 24, 0},
         3600,
         "",
         {"3433.23", "MB"},
         SizeText{"3433.23", "MB"},
         3600000000ULL},
        {"the same with loop file",
         {D, one, DELETION_NONE, true, 3600, 10, 8000000, 8, 24, 0},
         3600,
         "",
         {"3433.23", "MB"},
         SizeText{"6866.46", "MB"},
         3600000000ULL},
        {"a loop file above 9000 MB",
         {S, one, DELETION_NONE, true, 30, 5000, 8000000, 8, 24, 0},
         5242,
         "",
         {"5000.00", "MB"},
         SizeText{"9.77", "(GB)"},
         5000ULL * 1048576},
        {"a file above 9000 MB",
         {S, one, DELETION_NONE, false, 30, 10240, 8000000, 8, 24, 0},
         10737,
         "",
         {"10.00", "GB"},
         SizeText{"10.00", "(GB)"},
         10240ULL * 1048576},
        {"manual: all empty",
         {M, one, DELETION_NONE, false, 30, 10, 8000000, 8, 24, 0},
         std::nullopt,
         "",
         {},
         SizeText{},
         0},
        {"duration without rate",
         {D, many, DELETION_BY_COUNT, false, 60, 10, 100, 0, 24, 5},
         60,
         "",
         {"no rate", ""},
         SizeText{"no rate", ""},
         0},
        {"size without rate",
         {S, many, DELETION_BY_COUNT, false, 60, 10, 99, 0, 24, 5},
         std::nullopt,
         "no rate",
         {"10.00", "MB"},
         SizeText{"50.00", "MB"},
         10485760},
        {"size at exactly 100 bit/s",
         {S, one, DELETION_NONE, false, 60, 10, 100, 0, 24, 0},
         std::nullopt,
         "no rate",
         {"10.00", "MB"},
         SizeText{"10.00", "MB"},
         10485760},
        {"no maximum of files",
         {S, many, DELETION_NONE, false, 60, 10, 8000000, 8, 24, 0},
         10,
         "",
         {"10.00", "MB"},
         SizeText{"----", ""},
         10485760},
        {"unlimited files",
         {S, many, DELETION_BY_COUNT, false, 60, 10, 8000000, 8, 24, -1},
         10,
         "",
         {"10.00", "MB"},
         SizeText{"----", ""},
         10485760},
        {"by age: the age at the last rate",
         {D, many, DELETION_BY_AGE, false, 3600, 10, 8000000, 8, 24, 0},
         3600,
         "",
         {"3433.23", "MB"},
         SizeText{"84.38", "GB"},
         3600000000ULL},
        {"by age: a file longer than the age",
         {D, many, DELETION_BY_AGE, false, 3600, 10, 8000000, 8, 0, 0},
         3600,
         "",
         {"3433.23", "MB"},
         SizeText{"3433.23", "MB"},
         3600000000ULL},
        {"by age: whole minutes of a file against the age",
         {S, many, DELETION_BY_AGE, false, 30, 113, 262144, 1, 1, 0},
         3616,
         "",
         {"113.00", "MB"},
         SizeText{"450.00", "MB"},
         113ULL * 1048576},
        {"by age without rate",
         {S, many, DELETION_BY_AGE, false, 30, 10, 50, 0, 24, 0},
         std::nullopt,
         "no rate",
         {"10.00", "MB"},
         SizeText{"no rate", ""},
         10485760},
        {"an unknown option leaves the total",
         {S, 7, DELETION_NONE, false, 30, 10, 8000000, 8, 24, 0},
         10,
         "",
         {"10.00", "MB"},
         std::nullopt,
         10485760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SizeDisplays d = EstimateSizes(c.in);
        EXPECT_EQ(d.fileDuration.seconds, c.seconds);
        EXPECT_EQ(d.fileDuration.text, c.durationText);
        EXPECT_EQ(d.fileSize.value, c.file.value);
        EXPECT_EQ(d.fileSize.unit, c.file.unit);
        // Stops the test before a missing total is dereferenced below.
        ASSERT_EQ(d.totalSize.has_value(), c.total.has_value());
        if (c.total) {
            EXPECT_EQ(d.totalSize->value, c.total->value);
            EXPECT_EQ(d.totalSize->unit, c.total->unit);
        }
        EXPECT_EQ(d.maxFileSizeBytes, c.bytes);
    }
}

// 1 h at 38.1 makes 3600 x 38.1 / 8 = 17145 MB, shown as 16.74 GB. A rate of 0 gives 0.00 MB here,
// not the "no rate" text of EstimateSizes.
TEST(SizeEstimate, TheEraseAgeEstimateIsTheAgeAtTheLastRate)
{
    struct Case {
        std::int32_t hours;
        double mbps;
        SizeText shown;
    };
    for (Case c : {Case{1, 38.1, {"16.74", "GB"}}, Case{1, 8, {"3600.00", "MB"}}, Case{24, 0, {"0.00", "MB"}},
                   Case{0, 38.1, {"0.00", "MB"}}}) {
        const SizeText t = EraseAgeEstimate(c.hours, c.mbps);
        EXPECT_EQ(t.value, c.shown.value) << c.hours << " h at " << c.mbps;
        EXPECT_EQ(t.unit, c.shown.unit);
    }
}

TEST(AtscChannels, ListsNamesAndSelectionsByBand)
{
    const auto broadcast = AtscChannelLines(1);
    ASSERT_EQ(broadcast.size(), 68u);
    EXPECT_EQ(broadcast.front(), "02: A02");
    EXPECT_EQ(broadcast[5], "07: A07");
    EXPECT_EQ(broadcast[11], "13: A13");
    EXPECT_EQ(broadcast[12], "14: 14");
    EXPECT_EQ(broadcast.back(), "69: 69");

    // Channels 2 to 134, so a channel's entry is at channel - 2; the spots below sit around the
    // changes of naming, such as W at 36 and AA at 37.
    const auto cable = AtscChannelLines(2);
    ASSERT_EQ(cable.size(), 133u);
    struct Spot {
        int channel;
        const char* line;
    };
    for (Spot s : {Spot{2, "02: CATV 2"}, Spot{4, "04: CATV 4"}, Spot{5, "05: CATV A-7 5"}, Spot{6, "06: CATV A-6 6"},
                   Spot{7, "07: CATV 7"}, Spot{13, "13: CATV 13"}, Spot{14, "14: CATV A"}, Spot{36, "36: CATV W"},
                   Spot{37, "37: CATV AA"}, Spot{62, "62: CATV ZZ"}, Spot{63, "63: CATV AAA"}, Spot{78, "78: CATV PPP"},
                   Spot{79, "79: 79"}, Spot{94, "94: 94"}, Spot{95, "95: CATV A-5"}, Spot{99, "99: CATV A-1"},
                   Spot{100, "100: 100"}, Spot{134, "134: 134"}})
        EXPECT_EQ(cable[s.channel - 2], s.line);

    // These bands start at channel 1, so the index is channel - 1 here.
    for (int band : {3, 4, 0}) {
        const auto other = AtscChannelLines(band);
        ASSERT_EQ(other.size(), 134u);
        EXPECT_EQ(other.front(), "01: CATV A-8 4+");
        EXPECT_EQ(other[1], "02: CATV 2");
    }

    EXPECT_EQ(AtscChannelLine(1, 7), 5);
    EXPECT_EQ(broadcast[AtscChannelLine(1, 7)], "07: A07");
    EXPECT_EQ(AtscChannelLine(3, 7), 6);
    EXPECT_EQ(AtscChannelLines(3)[6], "07: CATV 7");
    EXPECT_EQ(AtscChannelLine(2, 134), 132);
    EXPECT_EQ(AtscChannelLine(1, 70), -1);
    EXPECT_EQ(AtscChannelLine(2, 1), -1);
    EXPECT_EQ(AtscChannelLine(4, 1), 0);
}

} // namespace
