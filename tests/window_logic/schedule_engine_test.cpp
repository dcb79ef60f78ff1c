/*
 * Checks the schedule engine from stored entries to planned recordings. Entries are text values in
 * a profile section; the engine reads them into a table, works out the next starts in local time
 * and, on a timer pass, hands out a due start and marks the entry as running until RunEnded.
 * Around this lie the notice before a start, resume entries for a schedule that is already under
 * way, and the status texts of the schedule button. The tests move a clock by hand under the
 * Berlin time zone, so daylight-saving changes can be replayed. Tests that change entries or time
 * usually reload the table before looking at it.
 */
#include "window_logic/ScheduleEngine.h"
#include "window_logic/ScheduleStore.h"
#include "common/FakeClock.h"
#include "common/TempDir.h"
#include "engine/profile/ProfileSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Wall time set by hand, converted to local time by the C library, so that
// the time zone of TZ applies with its daylight-saving changes.
class ZoneClock final : public os::Clock {
public:
    // The single source for the three time functions, so wall time and ticks move together when a
    // test sets it.
    std::int64_t now = 0;
    std::int64_t NowSeconds() const override { return now; }
    std::chrono::system_clock::time_point Now() const override
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(now));
    }
    std::uint64_t TickMs() const override { return static_cast<std::uint64_t>(now) * 1000; }
};

// Gives times as text, so that a missing next start, shown as none, compares and prints like any
// other result.
std::string Show(const std::optional<LocalDateTime>& t)
{
    if (!t)
        return "none";
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute,
                  t->second);
    return text;
}

// Gives each test its own profile and clock, and the Berlin time zone. The zone is process-wide
// state, so it is put back afterwards for tests that run later in the same program.
class Scheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // The value is copied because setenv may invalidate the pointer from getenv. An absent
        // variable is kept apart from an empty one, so TearDown can restore either.
        savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library takes up a changed TZ reliably only after tzset, here and in TearDown.
        tzset();
        ProfileSection::Set("4711_01");
    }
    void TearDown() override
    {
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The probe stands in for the test of write access: it records the path and returns probeOk as
    // it is at the time of the call, so a test can make it fail after the engine is built. The
    // engine gets pointers into the fixture and must not outlive it.
    ScheduleEngine Engine()
    {
        return ScheduleEngine({&clock, [this](const std::string& path) {
                                   probed.push_back(path);
                                   return probeOk;
                               }});
    }
    // Berlin is UTC+1 in winter: local 2026-12-18 (a Friday) h:m:s.
    void SetWinter(int h, int m, int s) { clock.now = testsupport::UtcSeconds(2026, 12, 18, h, m, s) - 3600; }
    std::string Local() { return Show(LocalNow(clock)); }
    std::string Stored(int n) { return ProfileSection::ReadScheduleEntry(n); }

    ScopedMemoryProfile profile;
    ZoneClock clock;
    std::vector<std::string> probed;
    bool probeOk = true;
    std::optional<std::string> savedTz;
};

// One observed start. Local time and entry number together let a failing comparison show both a
// wrong moment and a wrong entry.
struct Start {
    std::string local;
    int number;
    bool operator==(const Start&) const = default;
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.number << " at " << s.local; }

// A stored value reads: number, mode, year, month, day, start hour, minute, second, length in
// seconds, stop hour, minute, second, period in seconds, file length in seconds, path, run flag.
// Mode 1148 is a single start, 1149 weekly, 1150 periodic. In a weekly entry the year field is a
// set of days with Monday as 1, so 16 is Friday, 64 Sunday and 127 the whole week.
struct Case {
    const char* what;
    std::vector<std::string> stored; // value n is stored[n - 1]; "" leaves it empty
    std::int64_t fromUtc;
    std::int64_t toUtc;
    // The step must let a pass land close enough to the start. Steps of 60 s work where the run
    // begins on a full minute and so hits the start exactly.
    int stepSec;
    std::string nextShownAtFrom; // the next start of entry 1 at the first pass
    std::vector<Start> starts;   // every start, the run ending at once
};

TEST_F(Scheduler, DueStartsAndNextStartsOverTheThreeModes)
{
    // A start counts for a short time after its second: 3 s late still starts, 5 s late does not.
    // In spring the local time jumps from 01:59:59 to 03:00:00, so 02:30 lies between two passes
    // and starts at 03:00:00. In autumn 02:30 comes at 00:30 and again at 01:30 UTC, and the
    // second must not start again. The two-day period from 27 February 2028 falls on 29 February
    // and then 2 March.
    const Case cases[] = {
        {"one shot at its second",
         {"1|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/a|0"},
         testsupport::UtcSeconds(2026, 12, 18, 19, 29, 50),
         testsupport::UtcSeconds(2026, 12, 18, 19, 31, 0),
         1,
         "2026-12-18 20:30:00",
         {{"2026-12-18 20:30:00", 1}}},
        {"one shot 3 s past when switched on",
         {"1|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/a|0"},
         testsupport::UtcSeconds(2026, 12, 18, 19, 30, 3),
         testsupport::UtcSeconds(2026, 12, 18, 19, 31, 0),
         1,
         "2026-12-18 20:30:00",
         {{"2026-12-18 20:30:03", 1}}},
        {"one shot 5 s past when switched on",
         {"1|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/a|0"},
         testsupport::UtcSeconds(2026, 12, 18, 19, 30, 5),
         testsupport::UtcSeconds(2026, 12, 18, 19, 31, 0),
         1,
         "2026-12-18 20:30:00",
         {}},
        {"31 February",
         {"1|1148|2027|2|31|0|0|0|60|0|1|0|0|0|/r/a|0"},
         testsupport::UtcSeconds(2027, 2, 28, 22, 59, 0),
         testsupport::UtcSeconds(2027, 3, 3, 23, 1, 0),
         60,
         "none",
         {}},
        {"month 13",
         {"1|1148|2026|13|1|0|0|0|60|0|1|0|0|0|/r/a|0"},
         testsupport::UtcSeconds(2026, 12, 31, 22, 59, 0),
         testsupport::UtcSeconds(2027, 1, 1, 23, 1, 0),
         60,
         "none",
         {}},
        {"periodic from 31 February",
         {"1|1150|2027|2|31|0|0|0|60|0|1|0|86400|0|/r/a|0"},
         testsupport::UtcSeconds(2027, 2, 28, 22, 59, 0),
         testsupport::UtcSeconds(2027, 3, 4, 23, 1, 0),
         60,
         "none",
         {}},
        {"weekly Friday just before midnight",
         {"1|1149|16|0|0|23|59|58|2|0|0|0|0|0|/r/w|0"},
         testsupport::UtcSeconds(2026, 12, 18, 22, 59, 50),
         testsupport::UtcSeconds(2026, 12, 18, 23, 0, 10),
         1,
         "2026-12-18 23:59:58",
         {{"2026-12-18 23:59:58", 1}}},
        {"weekly Saturday at midnight, seen from Friday noon",
         {"1|1149|32|0|0|0|0|0|60|0|1|0|0|0|/r/w|0"},
         testsupport::UtcSeconds(2026, 12, 18, 11, 0, 0),
         testsupport::UtcSeconds(2026, 12, 18, 23, 0, 30),
         10,
         "2026-12-19 00:00:00",
         {{"2026-12-19 00:00:00", 1}}},
        {"weekly on another day only",
         {"1|1149|1|0|0|20|0|0|60|20|1|0|0|0|/r/w|0"},
         testsupport::UtcSeconds(2026, 12, 18, 18, 59, 0),
         testsupport::UtcSeconds(2026, 12, 18, 19, 1, 0),
         1,
         "2026-12-21 20:00:00",
         {}},
        {"weekly without days: shown, never due",
         {"1|1149|0|0|0|20|0|0|60|20|1|0|0|0|/r/w|0"},
         testsupport::UtcSeconds(2026, 12, 18, 18, 59, 0),
         testsupport::UtcSeconds(2026, 12, 18, 19, 1, 0),
         1,
         "2026-12-18 20:00:00",
         {}},
        {"weekly 23:00 to 01:00 (+1)",
         {"1|1149|127|0|0|23|0|0|7200|1|0|0|0|0|/r/w|0"},
         testsupport::UtcSeconds(2026, 12, 18, 21, 59, 0),
         testsupport::UtcSeconds(2026, 12, 19, 0, 30, 0),
         1,
         "2026-12-18 23:00:00",
         {{"2026-12-18 23:00:00", 1}}},
        {"every 2 days over the leap day",
         {"1|1150|2028|2|27|6|0|0|60|6|1|0|172800|0|/r/p|0"},
         testsupport::UtcSeconds(2028, 2, 28, 5, 0, 0),
         testsupport::UtcSeconds(2028, 3, 2, 5, 0, 10),
         60,
         "2028-02-29 06:00:00",
         {{"2028-02-29 06:00:00", 1}, {"2028-03-02 06:00:00", 1}}},
        {"daily over a month end",
         {"1|1150|2027|1|30|12|0|0|60|12|1|0|86400|0|/r/p|0"},
         testsupport::UtcSeconds(2027, 1, 31, 10, 30, 0),
         testsupport::UtcSeconds(2027, 2, 1, 11, 0, 10),
         60,
         "2027-01-31 12:00:00",
         {{"2027-01-31 12:00:00", 1}, {"2027-02-01 12:00:00", 1}}},
        {"periodic before its first start",
         {"1|1150|2026|12|20|6|0|0|60|6|1|0|86400|0|/r/p|0"},
         testsupport::UtcSeconds(2026, 12, 18, 12, 0, 0),
         testsupport::UtcSeconds(2026, 12, 18, 12, 5, 0),
         5,
         "2026-12-20 06:00:00",
         {}},
        {"periodic with period 0",
         {"1|1150|2026|12|18|6|0|0|60|6|1|0|0|0|/r/p|0"},
         testsupport::UtcSeconds(2026, 12, 18, 4, 59, 0),
         testsupport::UtcSeconds(2026, 12, 18, 5, 1, 0),
         1,
         "none",
         {}},
        {"two due at once: the lower number, then the other in its window",
         {"", "2|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/b|0", "3|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/c|0"},
         testsupport::UtcSeconds(2026, 12, 18, 19, 29, 59),
         testsupport::UtcSeconds(2026, 12, 18, 19, 30, 10),
         1,
         "none",
         {{"2026-12-18 20:30:00", 2}, {"2026-12-18 20:30:01", 3}}},
        {"a run flag left at 1 is passed over",
         {"1|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/a|1"},
         testsupport::UtcSeconds(2026, 12, 18, 19, 29, 59),
         testsupport::UtcSeconds(2026, 12, 18, 19, 30, 10),
         1,
         "2026-12-18 20:30:00",
         {}},
        // Berlin: 2026-03-29 02:00 CET becomes 03:00 CEST (01:00 UTC).
        {"spring: 02:30 does not exist and starts when the clock passes it",
         {"1|1149|64|0|0|2|30|0|600|2|40|0|0|0|/r/w|0"},
         testsupport::UtcSeconds(2026, 3, 29, 0, 59, 50),
         testsupport::UtcSeconds(2026, 3, 29, 1, 0, 10),
         1,
         "2026-03-29 02:30:00",
         {{"2026-03-29 03:00:00", 1}}},
        {"spring: a daily start keeps its wall time",
         {"1|1150|2026|3|27|6|0|0|60|6|1|0|86400|0|/r/p|0"},
         testsupport::UtcSeconds(2026, 3, 28, 4, 59, 50),
         testsupport::UtcSeconds(2026, 3, 29, 4, 0, 10),
         10,
         "2026-03-28 06:00:00",
         {{"2026-03-28 06:00:00", 1}, {"2026-03-29 06:00:00", 1}}},
        // Berlin: 2026-10-25 03:00 CEST becomes 02:00 CET (01:00 UTC).
        {"autumn: the repeated 02:30 starts once",
         {"1|1149|64|0|0|2|30|0|600|2|40|0|0|0|/r/w|0"},
         testsupport::UtcSeconds(2026, 10, 25, 0, 29, 50),
         testsupport::UtcSeconds(2026, 10, 25, 1, 31, 0),
         1,
         "2026-10-25 02:30:00",
         {{"2026-10-25 02:30:00", 1}}},
        {"autumn: a daily start keeps its wall time",
         {"1|1150|2026|10|20|6|0|0|60|6|1|0|86400|0|/r/p|0"},
         testsupport::UtcSeconds(2026, 10, 24, 3, 59, 50),
         testsupport::UtcSeconds(2026, 10, 25, 5, 0, 10),
         10,
         "2026-10-24 06:00:00",
         {{"2026-10-24 06:00:00", 1}, {"2026-10-25 06:00:00", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The profile lasts for the whole test, so entries of the previous case are removed from
        // the full range of numbers, 1 to 100.
        for (int n = 1; n <= 100; ++n)
            ProfileSection::DeleteScheduleEntry(n);
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            if (!c.stored[i].empty())
                ProfileSection::WriteScheduleEntry(static_cast<int>(i) + 1, c.stored[i]);
        ScheduleEngine engine = Engine();
        // The clock is set before the reload, because the next start shown depends on the time.
        clock.now = c.fromUtc;
        engine.ReloadTable();
        EXPECT_EQ(Show(engine.Entry(1).nextStart), c.nextShownAtFrom);
        std::vector<Start> starts;
        for (; clock.now <= c.toUtc; clock.now += c.stepSec) {
            // A pass returns at most one start. With two entries due at 20:30:00, the lower number
            // goes first and the other follows on the pass one second later.
            if (const auto s = engine.Pass(true)) {
                starts.push_back({Local(), s->number});
                // The run flag, the last field, is already stored when the pass returns, and
                // RunEnded sets it back. Without that call the entry would be passed over from
                // then on.
                EXPECT_TRUE(Stored(s->number).ends_with("|1"));
                engine.RunEnded();
                EXPECT_TRUE(Stored(s->number).ends_with("|0"));
            }
        }
        EXPECT_EQ(starts, c.starts);
    }
}

// The stretch since the last pass counts as well as the few seconds after a start. The start at
// 23:59:59 is 10 s old when the second pass runs, but the first pass at 23:59:57 came before it.
// The day is that of the start, Friday, although the clock already says Saturday.
TEST_F(Scheduler, HeldUpWindowStillStartsWhatFellDueMeanwhile)
{
    ProfileSection::WriteScheduleEntry(1, "1|1149|16|0|0|23|59|59|60|0|0|59|0|0|/r/w|0"); // Friday
    ScheduleEngine engine = Engine();
    SetWinter(23, 59, 57);
    EXPECT_FALSE(engine.Pass(true));
    SetWinter(24, 0, 9); // ten seconds later, on Saturday
    const auto start = engine.Pass(true);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->number, 1);

    // Without a recent pass only the 4 s after the start count.
    ScheduleEngine late = Engine();
    ProfileSection::WriteScheduleEntry(2, "2|1148|2026|12|18|12|0|0|60|12|1|0|0|0|/r/o|0");
    SetWinter(12, 0, 5);
    EXPECT_FALSE(late.Pass(true));
}

TEST_F(Scheduler, NotReadyLeavesTheEntryDueAndAStartIsTakenOnce)
{
    const std::string text = "1|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/a|0";
    ProfileSection::WriteScheduleEntry(1, text);
    ScheduleEngine engine = Engine();
    SetWinter(20, 30, 0);
    // The argument says whether a recording could begin now. When it is false, the stored entry
    // must stay untouched, so that the pass two seconds later can still take the start.
    EXPECT_FALSE(engine.Pass(false));
    EXPECT_EQ(Stored(1), text);
    SetWinter(20, 30, 2);
    ASSERT_TRUE(engine.Pass(true));
    EXPECT_EQ(engine.CurrentScheduleIndex(), 1);
    // The start was refused: the flag is cleared, and the same start is not tried again.
    engine.RunEnded();
    EXPECT_EQ(Stored(1), text);
    // Three seconds after the start the time still fits and the run flag is clear, so just the
    // engine's memory of the start it took prevents a second one.
    SetWinter(20, 30, 3);
    EXPECT_FALSE(engine.Pass(true));
}

TEST_F(Scheduler, AWeeklyScheduleDoesNotGoDeadAfterARunThatNeverEnded)
{
    ProfileSection::WriteScheduleEntry(1, "1|1149|16|0|0|20|0|0|60|20|1|0|0|0|/r/w|1"); // program ended while running
    // Clears flags left by an earlier program run, before any pass. With the flag still at 1 the
    // entry would be skipped each Friday.
    ClearScheduleRunFlags();
    ScheduleEngine engine = Engine();
    SetWinter(20, 0, 1);
    ASSERT_TRUE(engine.Pass(true));
    engine.RunEnded();
    // Exactly one week on, with no clock change in between: 20:00:01 on 25 December, again inside
    // the short time after the start.
    clock.now += 7 * 86400;
    EXPECT_TRUE(engine.Pass(true)) << "next Friday";
}

TEST_F(Scheduler, ClosestScheduleTakesTheNearestUpcomingStart)
{
    ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|11|0|0|60|11|1|0|0|0|/r/past|0");
    ProfileSection::WriteScheduleEntry(2, "2|1148|2026|12|18|14|0|0|60|14|1|0|0|0|/r/b|0");
    ProfileSection::WriteScheduleEntry(3, "3|1149|16|0|0|14|0|0|60|14|1|0|0|0|/r/c|0");
    ProfileSection::WriteScheduleEntry(4, "4|1148|2040|1|1|14|0|0|60|14|1|0|0|0|/r/far|0");
    ScheduleEngine engine = Engine();
    SetWinter(12, 0, 0);
    engine.ReloadTable();
    // Entry 2 is a single start and entry 3 a weekly one, both at 14:00 today, so the mode plays
    // no part in the choice.
    EXPECT_EQ(engine.FindClosestSchedule(), 2); // a tie goes to the lower number
    ProfileSection::DeleteScheduleEntry(2);
    ProfileSection::DeleteScheduleEntry(3);
    engine.ReloadTable();
    // Zero means that no schedule qualifies; entry numbers begin at 1.
    EXPECT_EQ(engine.FindClosestSchedule(), 0); // past, and more than 3650 days ahead
}

TEST_F(Scheduler, NextScheduleTextInTheLastFiveMinutes)
{
    ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|20|30|0|60|20|31|0|0|0|/r/show|0");
    ProfileSection::WriteScheduleEntry(2, "2|1148|2026|12|18|21|30|0|60|21|31|0|0|0||0");
    ScheduleEngine engine = Engine();
    struct {
        int h, m, s;
        bool shown;
    } times[] = {{20, 24, 59, false}, {20, 25, 0, true}, {20, 29, 50, true}, {20, 29, 51, false}};
    // The notice covers 300 s down to 10 s before the start, both included: 20:25:00 and 20:29:50
    // show it, while 301 s and 9 s do not.
    for (const auto& t : times) {
        SetWinter(t.h, t.m, t.s);
        engine.ReloadTable();
        const auto notice = engine.ShowNextSchedule(1, "/rec/main");
        EXPECT_EQ(notice.shown, t.shown) << t.m << ":" << t.s;
        if (t.shown) {
            EXPECT_FALSE(notice.failed);
            EXPECT_EQ(notice.text, "Next schedule : 20:30:00");
        }
    }
    // The probe uses a name derived from the schedule's target, not the target itself.
    EXPECT_EQ(probed.front(), "/r/show__temp.txt");

    SetWinter(21, 28, 0);
    engine.ReloadTable();
    // Entry 2 has no path, so the probe goes to ScheduleRecording in the folder of the main record
    // file, /rec/. The failure replaces the usual text.
    probeOk = false;
    const auto failed = engine.ShowNextSchedule(2, "/rec/main");
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.text, "Failed to access '/rec/ScheduleRecording__temp.txt' for the closest schedule");
}

// Uses the engine's own probe on a real folder. A file that already has the probe's name must keep
// its content and must not be deleted after the check.
TEST_F(Scheduler, TheDefaultProbeNeverHarmsAnExistingFile)
{
    const testsupport::TempDir dir;
    const std::string path = dir.file("show");
    std::FILE* f = std::fopen((path + "__temp.txt").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("keep", f);
    std::fclose(f);
    ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|20|30|0|60|20|31|0|0|0|" + path + "|0");
    // The empty function selects the default probe instead of the fixture's.
    ScheduleEngine engine({&clock, {}});
    SetWinter(20, 28, 0);
    engine.ReloadTable();
    EXPECT_FALSE(engine.ShowNextSchedule(1, "").failed);
    f = std::fopen((path + "__temp.txt").c_str(), "rb");
    ASSERT_TRUE(f) << "the existing file was removed";
    char text[8] = {};
    // The buffer is larger than the content, so reading exactly 4 bytes shows that nothing was cut
    // off or appended.
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 4u);
    std::fclose(f);
}

TEST_F(Scheduler, ResumeEntryGoesOnFromTheNextFileBoundary)
{
    // Fridays 23:00 to 01:00 (+1) in files of 600 s; the program starts again at 00:30.
    ProfileSection::WriteScheduleEntry(1, "1|1149|16|0|0|23|0|0|7200|1|0|0|0|600|/r/news|0");
    ScheduleEngine engine = Engine();
    SetWinter(24, 30, 5);
    engine.ReloadTable();
    // At 00:30:05 the run is 5405 s old. With files of 600 s the next boundary is at 6000 s, or
    // 00:40:00, which leaves 1200 of 7200 s. This remainder is stored as a single start under the
    // first free number, with the same path and file length.
    EXPECT_EQ(engine.CreateResumeEntry(), 2);
    EXPECT_EQ(engine.ResumeEntryIndex(), 2);
    EXPECT_EQ(Stored(2), "2|1148|2026|12|19|0|40|0|1200|1|0|0|0|600|/r/news|0");
    EXPECT_EQ(ReadScheduleCounter(), 2) << "the counter counts the entries stored";
    EXPECT_EQ(Show(engine.Entry(2).nextStart), "2026-12-19 00:40:00");
    const auto notice = [&] {
        // Hour 24 carries over into Saturday, so this is 00:35:00, exactly 300 s before the
        // resumed start and thus inside the notice time.
        SetWinter(24, 35, 0);
        return engine.ShowNextSchedule(2, "");
    }();
    EXPECT_EQ(notice.text, "Next schedule : 00:40:00 (resume)");
    engine.DropResumeEntry();
    // Dropping the entry deletes the stored value and corrects the counter too, so nothing of the
    // resume is left behind.
    EXPECT_EQ(Stored(2), "");
    EXPECT_EQ(ReadScheduleCounter(), 1);
}

TEST_F(Scheduler, AResumeEntryIsDroppedOnlyFromTheSectionItWasWrittenIn)
{
    ProfileSection::WriteScheduleEntry(1, "1|1149|16|0|0|23|0|0|7200|1|0|0|0|600|/r/news|0");
    ScheduleEngine engine = Engine();
    SetWinter(24, 30, 5);
    engine.ReloadTable();
    ASSERT_EQ(engine.CreateResumeEntry(), 2);
    // Another adapter's section holds a schedule of the same number.
    ProfileSection::Set("4711_02");
    ProfileSection::WriteScheduleEntry(2, "2|1149|1|0|0|7|0|0|60|7|1|0|0|0|/r/other|0");
    // The engine must remember the section along with the number. Here it forgets its index but
    // deletes nothing: entry 2 of the present section belongs to somebody else, and the resume
    // entry stays in the section it was written to.
    engine.DropResumeEntry();
    EXPECT_EQ(engine.ResumeEntryIndex(), 0);
    EXPECT_EQ(Stored(2), "2|1149|1|0|0|7|0|0|60|7|1|0|0|0|/r/other|0");
    ProfileSection::Set("4711_01");
    EXPECT_EQ(Stored(2), "2|1148|2026|12|19|0|40|0|1200|1|0|0|0|600|/r/news|0");
}

TEST_F(Scheduler, ResumeOfAPeriodicScheduleAndItsRefusals)
{
    // Every 3 days from 10 December, 12:00 to 14:00, files of 1800 s: runs on 16 December.
    ProfileSection::WriteScheduleEntry(1, "1|1150|2026|12|10|12|0|0|7200|14|0|0|259200|1800|/r/p|0");
    ScheduleEngine engine = Engine();
    // The 16th is two periods of three days after the 10th. At 12:10 the next 1800 s boundary is
    // 12:30, which leaves 5400 s.
    clock.now = testsupport::UtcSeconds(2026, 12, 16, 12, 10, 0) - 3600;
    engine.ReloadTable();
    EXPECT_EQ(engine.CreateResumeEntry(), 2);
    EXPECT_EQ(Stored(2), "2|1148|2026|12|16|12|30|0|5400|14|0|0|0|1800|/r/p|0");
    ProfileSection::DeleteScheduleEntry(2);

    // The last file has begun: nothing is left to resume.
    clock.now = testsupport::UtcSeconds(2026, 12, 16, 13, 31, 0) - 3600;
    engine.ReloadTable();
    EXPECT_EQ(engine.CreateResumeEntry(), 0);
    EXPECT_EQ(Stored(2), "");
    // Files of 2700 s: the next boundary (14:15) lies after the stop.
    ProfileSection::WriteScheduleEntry(1, "1|1150|2026|12|10|12|0|0|7200|14|0|0|259200|2700|/r/p|0");
    clock.now = testsupport::UtcSeconds(2026, 12, 16, 13, 31, 0) - 3600;
    engine.ReloadTable();
    EXPECT_EQ(engine.CreateResumeEntry(), 0);
    // Not running now.
    clock.now = testsupport::UtcSeconds(2026, 12, 17, 13, 0, 0) - 3600;
    engine.ReloadTable();
    EXPECT_EQ(engine.CreateResumeEntry(), 0);
    // No free value.
    for (int n = 2; n <= 100; ++n)
        ProfileSection::WriteScheduleEntry(n, "x");
    clock.now = testsupport::UtcSeconds(2026, 12, 16, 12, 10, 0) - 3600;
    engine.ReloadTable();
    EXPECT_EQ(engine.CreateResumeEntry(), 0);
    // The first call had set the index to 2; after refusals it must be 0, or a later drop could
    // delete an entry that is not a resume entry.
    EXPECT_EQ(engine.ResumeEntryIndex(), 0);
}

TEST_F(Scheduler, ScheduleButtonSwitchesAndNamesTheNextSchedule)
{
    ScheduleEngine engine = Engine();
    SetWinter(12, 0, 0);
    // The first argument is the mode before the press, the second whether resume is on. The new
    // mode comes back in the result; the engine relies on the caller for the old one, so several
    // presses below can each switch on.
    auto r = engine.OnScheduleButton(false, false);
    EXPECT_TRUE(r.scheduleMode);
    EXPECT_EQ(r.icon, 141);
    EXPECT_EQ(r.status, "Schedule Mode selected. No Schedule found!");
    EXPECT_TRUE(r.flash);
    // The key is spelled as it is stored. Changing it would lose the saved state.
    EXPECT_EQ(ProfileSection::ReadInt("Shedule Status"), 1);

    r = engine.OnScheduleButton(true, false);
    EXPECT_FALSE(r.scheduleMode);
    EXPECT_EQ(r.icon, 1282);
    EXPECT_EQ(r.status, "Schedule control deactivated");
    EXPECT_EQ(ProfileSection::ReadInt("Shedule Status"), 0);

    ProfileSection::WriteScheduleEntry(1, "1|1149|32|0|0|7|5|9|60|7|6|9|0|0|/r/w|0");
    // The press reads the stored entries itself, so the test writes new ones without a reload. A
    // weekly start is named by its day and a single start by its date.
    r = engine.OnScheduleButton(false, false);
    EXPECT_EQ(r.status, "Schedule Mode activated.  Next schedule : Saterday at 07:05:09");
    EXPECT_FALSE(r.flash);
    ProfileSection::WriteScheduleEntry(2, "2|1148|2026|12|18|13|0|0|60|13|1|0|0|0|/r/o|0");
    r = engine.OnScheduleButton(false, false);
    EXPECT_EQ(r.status, "Schedule Mode activated.  Next schedule : 2026/12/18 at 13:00:00");

    // With resume on, a running multi-file schedule gets its resume entry, which the next press drops.
    ProfileSection::WriteScheduleEntry(3, "3|1149|16|0|0|11|0|0|7200|13|0|0|0|600|/r/m|0");
    // Noon is exactly 3600 s into the run and so a file boundary itself, but the resume takes the
    // next one, 12:10. That comes before the entry at 13:00 and is therefore the one named.
    r = engine.OnScheduleButton(false, true);
    EXPECT_EQ(engine.ResumeEntryIndex(), 4);
    EXPECT_EQ(r.status, "Schedule Mode activated.  Next schedule : 2026/12/18 at 12:10:00 (resume)");
    engine.OnScheduleButton(true, true);
    EXPECT_EQ(Stored(4), "");
    EXPECT_EQ(engine.ResumeEntryIndex(), 0);
}

TEST_F(Scheduler, StatusAfterTheEditorNamesTheNextScheduleWithoutSwitching)
{
    ScheduleEngine engine = Engine();
    SetWinter(12, 0, 0);
    engine.ReloadTable();
    // The argument is the present mode. With it off the text is a warning, whatever the table
    // holds; with it on the text names the closest start or reports that there is none.
    EXPECT_EQ(engine.StatusAfterEditor(false).text, "Warning: Schedule control not activated");
    EXPECT_FALSE(engine.StatusAfterEditor(false).flash);
    EXPECT_EQ(engine.StatusAfterEditor(true).text, "Schedule Mode selected. No Schedule found!");
    EXPECT_TRUE(engine.StatusAfterEditor(true).flash);

    ProfileSection::WriteScheduleEntry(1, "1|1149|1|0|0|7|5|9|60|7|6|9|0|0|/r/w|0");
    engine.ReloadTable();
    EXPECT_EQ(engine.StatusAfterEditor(true).text, "Next schedule : Monday at 07:05:09");
    ProfileSection::WriteScheduleEntry(2, "2|1150|2026|12|19|6|0|0|60|6|1|0|86400|0|/r/p|0");
    engine.ReloadTable();
    const ScheduleStatus status = engine.StatusAfterEditor(true);
    // The periodic start on Saturday at 06:00 comes before the weekly one on Monday, and is named
    // by its date.
    EXPECT_EQ(status.text, "Next schedule : 2026/12/19 at 06:00:00");
    EXPECT_FALSE(status.flash);
    // Nothing was switched or written.
    EXPECT_EQ(ProfileSection::ReadInt("Shedule Status"), 0);
}

TEST(ScheduledStart, PlanOfTheRecordingSettings)
{
    // The time is passed in rather than read from a clock, so the stamp in the file name is fixed.
    // Make returns an empty result for an impossible date; this one is valid, so it can be
    // dereferenced.
    const LocalDateTime now = *LocalDateTime::Make(2026, 12, 18, 20, 30, 1);
    // A file length of 0 means one file for the whole 5400 s. Its name gets the start time as a
    // stamp, while the base name stays without it.
    auto p = PlanScheduledStart({1, 5400, 0, "/rec/match"}, "/home/u/main", now);
    EXPECT_EQ(p.recordFile, "/rec/match_20261218_203001");
    EXPECT_EQ(p.baseFileName, "match");
    EXPECT_EQ(p.recordDirectory, "/rec/");
    EXPECT_TRUE(p.oneFile);
    EXPECT_EQ(p.fileDurationSec, 5400);

    // With a file length, 3600 s in files of 600 s makes a series of 6, counted from 1 and without
    // a stamp. The empty path falls back to the folder of the main record file.
    p = PlanScheduledStart({2, 3600, 600, ""}, "/home/u/main", now);
    EXPECT_EQ(p.recordFile, "/home/u/ScheduleRecording");
    EXPECT_EQ(p.baseFileName, "main");
    EXPECT_EQ(p.recordDirectory, "/home/u/");
    EXPECT_FALSE(p.oneFile);
    EXPECT_EQ(p.fileDurationSec, 600);
    EXPECT_EQ(p.maxFiles, 6);
    EXPECT_EQ(p.fileIndex, 1);

    // The stamp goes before the extension, which the writer adds; a name's
    // other dots stay.
    struct Target {
        const char* path;
        const char* recordFile;
        const char* base;
    };
    for (Target t : {Target{"/rec/sched.ts", "/rec/sched_20261218_203001", "sched"},
                     Target{" /rec/sched.TS", "/rec/sched_20261218_203001", "sched"},
                     Target{"/rec/news.bbc", "/rec/news.bbc_20261218_203001", "news.bbc"},
                     Target{"/rec/news.bbc.sdi", "/rec/news.bbc_20261218_203001", "news.bbc"}}) {
        p = PlanScheduledStart({1, 5400, 0, t.path}, "/home/u/main", now);
        EXPECT_EQ(p.recordFile, t.recordFile) << t.path;
        EXPECT_EQ(p.baseFileName, t.base) << t.path;
    }

    // Less than one file: one file of the length, never a run without limit.
    p = PlanScheduledStart({2, 300, 600, "/r/x"}, "", now);
    EXPECT_TRUE(p.oneFile);
    EXPECT_EQ(p.fileDurationSec, 300);
    EXPECT_EQ(p.recordFile, "/r/x_20261218_203001");
    EXPECT_EQ(p.maxFiles, 0);
    EXPECT_EQ(p.fileIndex, 0);
}

// The engine's date steps rest on this arithmetic, which works on plain local dates without a time
// zone. Impossible dates are refused rather than moved to the next valid day; 2100 is no leap
// year, since a century must be divisible by 400.
TEST(LocalDateTimeValue, CalendarArithmetic)
{
    EXPECT_FALSE(LocalDateTime::Make(2026, 2, 29, 0, 0, 0));
    EXPECT_TRUE(LocalDateTime::Make(2028, 2, 29, 0, 0, 0));
    EXPECT_FALSE(LocalDateTime::Make(2100, 2, 29, 0, 0, 0));
    EXPECT_FALSE(LocalDateTime::Make(2026, 4, 31, 0, 0, 0));
    EXPECT_FALSE(LocalDateTime::Make(2026, 0, 1, 0, 0, 0));
    const LocalDateTime d = *LocalDateTime::Make(2028, 2, 28, 23, 59, 59);
    EXPECT_EQ(Show(d.Plus(1)), "2028-02-29 00:00:00");
    // One second leads to midnight on 29 February, and the other 86400 s lead on to 1 March.
    EXPECT_EQ(Show(d.Plus(86401)), "2028-03-01 00:00:00");
    // Weekdays count from Monday as 1, so Friday is 5, while in a stored weekly entry Friday is
    // the fifth bit, 16.
    EXPECT_EQ(d.Weekday(), 1); // a Monday
    EXPECT_EQ(LocalDateTime::Make(2026, 12, 18, 0, 0, 0)->Weekday(), 5);
    // The later time comes first; the result is the first minus the second, here one hour across
    // the year's end.
    EXPECT_EQ(SecondsBetween(*LocalDateTime::Make(2027, 1, 1, 0, 0, 0), *LocalDateTime::Make(2026, 12, 31, 23, 0, 0)),
              3600);
    // Serial 0 is the start of 1970, and negative values must count backwards from there.
    EXPECT_EQ(Show(LocalDateTime::FromSerial(-1)), "1969-12-31 23:59:59");
}

} // namespace
