/*
 * Checks the status line shown after a schedule was edited, and whether it flashes. The tests
 * first pass an entry directly, then let a schedule number be looked up in the stored profile with
 * a fixed clock. In both forms, control being off comes first, then a missing entry, and last the
 * text with the next start.
 */
#include "app/logic/ScheduleEditedStatus.h"
#include "app/logic/ScheduleEntry.h"
#include "engine/settings/ProfileSection.h"

#include <gtest/gtest.h>

namespace {

// Fills in just what these tests need. The number 4 does not show up in the status text, and
// nullopt stands for a next start that is not set.
ScheduleEntry Entry(std::int32_t mode, std::optional<LocalDateTime> next)
{
    ScheduleEntry e;
    e.number = 4;
    e.mode = mode;
    e.nextStart = next;
    return e;
}

TEST(ScheduleEditedStatus, AWeeklyScheduleNamesItsWeekdayAndTheOthersTheirDate)
{
    struct Case {
        std::int32_t mode;
        int day; // of December 2026: the 20th is a Sunday
        bool resume;
        const char* text;
    };
    // The time is padded to two digits but the date is not, so day 3 appears as 12/3. The resume
    // note follows the time for weekly and dated schedules alike.
    const Case cases[] = {
        {SCHED_WEEKLY, 20, false, "Next schedule : Sunday at 07:05:09"},
        {SCHED_WEEKLY, 21, false, "Next schedule : Monday at 07:05:09"},
        {SCHED_WEEKLY, 22, false, "Next schedule : Tuesday at 07:05:09"},
        {SCHED_WEEKLY, 23, false, "Next schedule : Wednesday at 07:05:09"},
        {SCHED_WEEKLY, 24, false, "Next schedule : Thursday at 07:05:09"},
        {SCHED_WEEKLY, 25, false, "Next schedule : Friday at 07:05:09"},
        {SCHED_WEEKLY, 26, true, "Next schedule : Saterday at 07:05:09 (resume)"},
        {SCHED_ONCE, 3, false, "Next schedule : 2026/12/3 at 07:05:09"},
        {SCHED_PERIODIC, 26, true, "Next schedule : 2026/12/26 at 07:05:09 (resume)"},
    };
    for (const Case& c : cases) {
        const ScheduleEntry e = Entry(c.mode, LocalDateTime::Make(2026, 12, c.day, 7, 5, 9));
        const ScheduleEditedStatus s = StatusAfterScheduleEdit(true, &e, c.resume);
        EXPECT_EQ(s.text, c.text);
        EXPECT_FALSE(s.flash);
    }
}

TEST(ScheduleEditedStatus, ANextStartThatIsNotSetShowsMinusOneForEachPart)
{
    // Weekly is included because an unset start has no weekday; it must take the dated form as
    // well.
    for (std::int32_t mode : {SCHED_ONCE, SCHED_WEEKLY}) {
        const ScheduleEntry e = Entry(mode, std::nullopt);
        EXPECT_EQ(StatusAfterScheduleEdit(true, &e, false).text, "Next schedule : -1/-1/-1 at -1:-1:-1");
    }
}

TEST(ScheduleEditedStatus, NoScheduleFlashesAndControlOffWarns)
{
    // Resume is asked for here, yet the text has no resume note, since there is no entry to
    // resume.
    const ScheduleEditedStatus none = StatusAfterScheduleEdit(true, nullptr, true);
    EXPECT_EQ(none.text, "Schedule Mode selected. No Schedule found!");
    EXPECT_TRUE(none.flash);
    const ScheduleEntry e = Entry(SCHED_ONCE, LocalDateTime::Make(2026, 12, 3, 7, 5, 9));
    // The entry is valid and has a start, but the warning replaces its text when control is off.
    const ScheduleEditedStatus off = StatusAfterScheduleEdit(false, &e, false);
    EXPECT_EQ(off.text, "Warning: Schedule control not activated");
    EXPECT_FALSE(off.flash);
}

// A clock at a fixed second.
class FixedClock final : public os::Clock {
public:
    // Holds seconds since 1970; the other forms are derived from them, so all readings agree on
    // one moment.
    explicit FixedClock(std::int64_t t) : now(t) {}
    std::int64_t NowSeconds() const override { return now; }
    std::chrono::system_clock::time_point Now() const override
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(now));
    }
    // Ticks are in milliseconds, hence the factor 1000.
    std::uint64_t TickMs() const override { return static_cast<std::uint64_t>(now) * 1000; }
    std::int64_t now;
};

TEST(ScheduleEditedStatus, TheStoredEntryOfTheNumberGivesItsNextStart)
{
    ScopedMemoryProfile profile;
    ProfileSection::Set("4711_01");
    // Once on 2030-06-15 at 20:30:00, one minute long.
    ASSERT_TRUE(ProfileSection::WriteScheduleEntry(3, "3|1148|2030|6|15|20|30|0|60|20|31|0|0|0|/r/a|0"));
    // The stored start in 2030 lies ahead of this moment, so it is still to come and is reported
    // unchanged.
    const FixedClock clock(1800000000); // January 2027
    EXPECT_EQ(StatusAfterScheduleEdit(true, 3, false, clock).text, "Next schedule : 2030/6/15 at 20:30:00");
    // An empty number is no schedule; control off is only the warning.
    EXPECT_TRUE(StatusAfterScheduleEdit(true, 4, false, clock).flash);
    // The same entry gave a date just before, so the warning depends on the control flag alone.
    EXPECT_EQ(StatusAfterScheduleEdit(false, 3, false, clock).text, "Warning: Schedule control not activated");
}

} // namespace
