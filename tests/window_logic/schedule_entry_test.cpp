/*
 * Checks the one-line text form of a recording schedule and the profile values that hold it. The
 * plain tests feed literal texts to the parser, formatter, checker and length calculation; the
 * fixture tests write numbered entries through ProfileSection, run a store operation and read the
 * values back. A text has 16 fields split by "|": number, mode, three for the date or weekday
 * mask, start time, length, stop time, period, seconds per file, path and run flag.
 * CheckScheduleText tests true when it refuses a text, so EXPECT_FALSE on it means the text is
 * sound.
 */
#include "window_logic/ScheduleEntry.h"
#include "window_logic/ScheduleStore.h"
#include "engine/profile/ProfileSection.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kOnce = "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|D:\\rec\\match|0";
// The third field of a weekly entry is the weekday mask in place of the year, with month and day
// 0. Here 21 is 1 + 4 + 16. The start at 23:00 plus 3600 seconds gives a stop at 0:00, past
// midnight.
constexpr const char* kWeekly = "4|1149|21|0|0|23|0|0|3600|0|0|0|0|600|D:\\rec\\news|0";
constexpr const char* kPeriodic = "5|1150|2025|7|1|6|0|0|1800|6|30|0|172800|0|E:\\cap\\morning|0";

class StoredSchedules : public ::testing::Test {
protected:
    void SetUp() override { ProfileSection::Set("4711_01"); }
    std::string Stored(int n) { return ProfileSection::ReadScheduleEntry(n); }
    ScopedMemoryProfile profile;
};

TEST(ScheduleText, ParsesAndFormatsTheThreeKinds)
{
    for (const char* text : {kOnce, kWeekly, kPeriodic}) {
        const auto e = ParseScheduleText(text);
        ASSERT_TRUE(e);
        EXPECT_EQ(FormatScheduleText(*e), text);
        EXPECT_FALSE(CheckScheduleText(text)) << text;
    }
    const auto weekly = ParseScheduleText(kWeekly);
    EXPECT_EQ(weekly->weekdayMask, SCHED_MON | SCHED_WED | SCHED_FRI);
    // There is no year in a weekly text. The parser puts 100 there and not the mask 21, so this
    // member must not be used as a date.
    EXPECT_EQ(weekly->year, 100);
    EXPECT_EQ(weekly->multiSec, 600);
    const auto periodic = ParseScheduleText(kPeriodic);
    EXPECT_EQ(periodic->everySec, 2 * 86400);
    EXPECT_EQ(periodic->filePath, "E:\\cap\\morning");
    EXPECT_FALSE(periodic->running);
    EXPECT_TRUE(ParseScheduleText("7|1148|2025|1|1|0|0|0|1|0|0|1|0|0||1")->running);
}

TEST(ScheduleText, ShortOrDamagedTextsReadAsZeros)
{
    EXPECT_FALSE(ParseScheduleText(""));
    // Parsing is lenient: missing fields become 0 or an empty path. A parsed result is therefore
    // no proof of a sound entry; that takes CheckScheduleText.
    const auto e = ParseScheduleText("9|1150|2025");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->mode, SCHED_PERIODIC);
    EXPECT_EQ(e->everySec, 0);
    EXPECT_EQ(e->filePath, "");
    EXPECT_EQ(ScheduleFieldNumber("12abc"), 12);
    EXPECT_EQ(ScheduleFieldNumber("abc"), 0);
    // A number too large to hold reads as 0 and is not cut to the largest value.
    EXPECT_EQ(ScheduleFieldNumber("99999999999"), 0);
    EXPECT_EQ(ScheduleFieldNumber("-3"), -3);
}

TEST(ScheduleText, LengthAddsADayWhenTheStopIsNotLater)
{
    EXPECT_EQ(ScheduleLength(20, 30, 0, 22, 0, 0), 5400);
    // Stop minus start is -82800 here, and adding 86400 gives 3600. Equal times also get the day
    // added, so a length is a full day and not 0.
    EXPECT_EQ(ScheduleLength(23, 0, 0, 0, 0, 0), 3600);
    EXPECT_EQ(ScheduleLength(6, 0, 0, 6, 0, 0), 86400);
    EXPECT_EQ(ScheduleLength(6, 0, 1, 6, 0, 0), 86399);
}

TEST(ScheduleText, CheckRefusesEveryUnsoundField)
{
    // Apart from the empty text, each row departs from a sound text in one place, so it can only
    // fail for the reason beside it. Keep to that when adding rows.
    const char* bad[] = {
        "",
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|D:\\rec\\match", // 15 fields
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|a|b|0",          // "|" in the path
        "0|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p|0",            // number 0
        "101|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p|0",          // number 101
        "03|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p|0",           // leading zero
        " 3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p|0",           // blank
        "3|1147|2025|6|14|20|30|0|5400|22|0|0|0|0|p|0",            // mode
        "3|1148|2025|13|14|20|30|0|5400|22|0|0|0|0|p|0",           // month 13
        "3|1148|2025|2|31|20|30|0|5400|22|0|0|0|0|p|0",            // 31 February
        "3|1148|2025|2|29|20|30|0|5400|22|0|0|0|0|p|0",            // no leap year
        "3|1148|2025|6|14|24|30|0|5400|22|0|0|0|0|p|0",            // hour 24
        "3|1148|2025|6|14|20|60|0|5400|22|0|0|0|0|p|0",            // minute 60
        "3|1148|2025|6|14|20|30|0|0|22|0|0|0|0|p|0",               // length 0
        "3|1148|2025|6|14|20|30|0|86401|22|0|0|0|0|p|0",           // length above a day
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|86400|0|p|0",        // period on a one-shot
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|86401|p|0",        // seconds per file
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p\"q|0",         // quote in the path
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p>q|0",          // ">" in the path
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p\nq|0",         // line feed in the path
        "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p|2",            // run flag
        "4|1149|0|0|0|23|0|0|3600|0|0|0|0|600|p|0",                // no weekday
        "4|1149|128|0|0|23|0|0|3600|0|0|0|0|600|p|0",              // mask beyond Sunday
        "4|1149|21|6|0|23|0|0|3600|0|0|0|0|600|p|0",               // weekly with a date
        "5|1150|2025|7|1|6|0|0|1800|6|30|0|0|0|p|0",               // period 0
        "5|1150|2025|7|1|6|0|0|1800|6|30|0|3600|0|p|0",            // period not whole days
        "5|1150|2025|7|1|6|0|0|1800|6|30|0|31622400|0|p|0",        // 366 days
        "5|1150|99999999999|7|1|6|0|0|1800|6|30|0|86400|0|p|0",    // year
    };
    for (const char* text : bad)
        EXPECT_TRUE(CheckScheduleText(text)) << text;
    // The accepted side of the limits: 29 February in a leap year, a length of one second, an
    // empty path and a set run flag.
    EXPECT_FALSE(CheckScheduleText("3|1148|2028|2|29|0|0|0|1|0|0|1|0|0||1"));
    // 365 * 86400 = 31536000 is the longest period accepted, since the table above refuses 366
    // days.
    EXPECT_FALSE(CheckScheduleText("5|1150|2025|7|1|6|0|0|1800|6|30|0|31536000|86400|p|0"));
}

TEST_F(StoredSchedules, FreeNumberIsTheLowestEmptyValue)
{
    EXPECT_EQ(FindFreeScheduleNumber(), 1);
    // "x" is no sound entry but still occupies its number: the search asks only whether there is
    // text.
    for (int n = 1; n <= 3; ++n)
        ProfileSection::WriteScheduleEntry(n, "x");
    ProfileSection::WriteScheduleEntry(5, "x");
    EXPECT_EQ(FindFreeScheduleNumber(), 4);
    ProfileSection::WriteScheduleEntry(4, "");
    EXPECT_EQ(FindFreeScheduleNumber(), 4); // an empty text is an empty slot
    for (int n = 1; n <= 100; ++n)
        ProfileSection::WriteScheduleEntry(n, "x");
    // Numbers run from 1 to 100, which leaves 0 to say that none is free.
    EXPECT_EQ(FindFreeScheduleNumber(), 0);
}

TEST_F(StoredSchedules, StoreNewWritesUnderTheFreeNumberOnlySoundEntries)
{
    ProfileSection::WriteScheduleEntry(1, "x");
    ProfileSection::WriteScheduleEntry(2, "x");
    // The caller passes the first 14 fields and the path apart; the bar between them and the run
    // flag 0 are added on storing. With 1 and 2 taken, the number in the text has to be 3.
    EXPECT_TRUE(StoreNewScheduleEntry("3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0", "D:\\rec\\match"));
    EXPECT_EQ(Stored(3), kOnce);
    EXPECT_EQ(ProfileSection::Store()->ReadString("4711_01\\Schedule Data", "3"), kOnce);

    // From here 4 is the free number. The bar in the path, the period 0 and the number 9 each
    // cause a refusal, and value 4 stays empty.
    EXPECT_FALSE(StoreNewScheduleEntry("4|1148|2025|6|14|20|30|0|5400|22|0|0|0|0", "a|b"));
    EXPECT_FALSE(StoreNewScheduleEntry("4|1150|2025|7|1|6|0|0|1800|6|30|0|0|0", "p"));
    EXPECT_FALSE(StoreNewScheduleEntry("9|1148|2025|6|14|20|30|0|5400|22|0|0|0|0", "p")); // not the free number
    EXPECT_EQ(Stored(4), "");

    for (int n = 4; n <= 100; ++n)
        ProfileSection::WriteScheduleEntry(n, "x");
    EXPECT_FALSE(StoreNewScheduleEntry("4|1148|2025|6|14|20|30|0|5400|22|0|0|0|0", "p"));
}

TEST_F(StoredSchedules, DeleteByIdRemovesTheValueNamedId)
{
    ProfileSection::WriteScheduleEntry(5, "5|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p|0");
    EXPECT_FALSE(DeleteScheduleById(6));
    EXPECT_EQ(Stored(5).substr(0, 2), "5|");
    EXPECT_TRUE(DeleteScheduleById(5));
    EXPECT_EQ(Stored(5), "");
    // Stored() gives "" for a missing value as well as an empty one, so only this direct read
    // shows that the value itself is gone.
    EXPECT_FALSE(ProfileSection::Store()->ReadString("4711_01\\Schedule Data", "5"));
}

TEST_F(StoredSchedules, CounterLivesInTheSectionItself)
{
    EXPECT_EQ(ReadScheduleCounter(), 0);
    EXPECT_TRUE(WriteScheduleCounter(7));
    EXPECT_EQ(ProfileSection::Store()->ReadInt("4711_01", "Recording Schedule Counter"), 7);
    EXPECT_EQ(ReadScheduleCounter(), 7);
}

TEST_F(StoredSchedules, PurgeRemovesOnlyPastOneShots)
{
    const LocalDateTime now = *LocalDateTime::Make(2025, 6, 14, 20, 30, 0);
    // The start decides, not the stop: this entry would run until 22:00 but is purged because it
    // began before now.
    ProfileSection::WriteScheduleEntry(1, "1|1148|2025|6|14|20|29|59|5400|22|0|0|0|0|p|0"); // a second ago
    ProfileSection::WriteScheduleEntry(2, "2|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|p|0");  // now
    ProfileSection::WriteScheduleEntry(3, "3|1149|127|0|0|1|0|0|60|1|1|0|0|0|p|0");
    ProfileSection::WriteScheduleEntry(4, "4|1150|2020|1|1|1|0|0|60|1|1|0|86400|0|p|0");
    ProfileSection::WriteScheduleEntry(5, "5|1148|2025|2|31|1|0|0|60|1|1|0|0|0|p|0"); // impossible date: kept
    WriteScheduleCounter(5);
    int count = 0;
    EXPECT_EQ(PurgePastOneShots(now, count), 1);
    // The count handed back is of the entries left, 5 - 1 = 4, and the stored counter is set to
    // the same number.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ReadScheduleCounter(), 4);
    EXPECT_EQ(Stored(1), "");
    for (int n = 2; n <= 5; ++n)
        EXPECT_NE(Stored(n), "") << n;
}

TEST_F(StoredSchedules, RunFlagsAreSetAndCleared)
{
    ProfileSection::WriteScheduleEntry(3, kOnce);
    ProfileSection::WriteScheduleEntry(4, kWeekly);
    EXPECT_TRUE(SetScheduleRunFlag(3, true));
    EXPECT_TRUE(SetScheduleRunFlag(4, true));
    EXPECT_TRUE(Stored(3).ends_with("|1"));
    EXPECT_FALSE(SetScheduleRunFlag(9, true));
    ClearScheduleRunFlags();
    EXPECT_EQ(Stored(3), kOnce);
    EXPECT_EQ(Stored(4), kWeekly);
}

TEST_F(StoredSchedules, LegacySchedulesAreConvertedWhereTheirValueIsFree)
{
    // The old form has 14 fields split by commas and keeps the path in a value of its own.
    ProfileSection::WriteString("Recording Schedule1", "1,1148,2025,6,14,20,30,0,5400,22,0,0,0,0");
    ProfileSection::WriteString("Recording Schedule Path 1", "/rec/a");
    ProfileSection::WriteString("Recording Schedule2", "2,1148,2025,6,14,20,30,0,5400,22,0,0,0,0");
    ProfileSection::WriteString("Recording Schedule Path 2", "/rec/b");
    ProfileSection::WriteString("Recording Schedule3", "3,1150,2025,7,1,6,0,0,1800,6,30,0,0,0"); // period 0
    ProfileSection::WriteScheduleEntry(2, kOnce);
    EXPECT_EQ(MigrateLegacySchedules(), 1);
    EXPECT_EQ(Stored(1), "1|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|/rec/a|0");
    EXPECT_EQ(Stored(2), kOnce);
    EXPECT_EQ(Stored(3), "");
    // The old values go even where nothing was converted: number 2 was already taken and number 3
    // has an unsound period.
    for (const char* name : {"Recording Schedule1", "Recording Schedule Path 1", "Recording Schedule2",
                             "Recording Schedule Path 2", "Recording Schedule3"})
        EXPECT_EQ(ProfileSection::ReadString(name), "") << name;
}

} // namespace
