/*
 * Checks the timer pass that drives a running recording: it refreshes the run time texts and
 * decides when a file's period is over. The pass reads the settings and the given time, and keeps
 * its progress in the record times, so successive calls on one object act like timer ticks. A
 * split sets splitPending, which blocks further splits until the writer's answer clears it. In
 * these tests the test itself plays the writer by resetting that flag.
 */
#include "window_logic/RunTime.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

TEST(RunTime, TextsDropWholeDays)
{
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Ten days and 3723 s leave 3723 s, shown as 01:02:03. A negative time, as after a clock set
    // back, shows zero.
    for (Case c : {Case{0, "00:00:00"}, Case{59, "00:00:59"}, Case{3599, "00:59:59"}, Case{3600, "01:00:00"},
                   Case{86399, "23:59:59"}, Case{86400, "00:00:00"}, Case{90000, "01:00:00"},
                   Case{10 * 86400 + 3723, "01:02:03"}, Case{-5, "00:00:00"}})
        EXPECT_EQ(FormatRunTime(c.seconds), c.text) << c.seconds;
}

constexpr std::int64_t kStart = 1'800'000'000;

// Holds one recording's state across passes. File and task start together at kStart, and the
// period is 60 s, so offsets in the tests read as seconds of run time.
struct Recording {
    RecordTimes times;
    SplitSettings settings;
    Recording(std::int32_t mode, std::int32_t option, bool loop)
    {
        // The last value is lastSeriesFile, which starts as false: more files are to come unless a
        // test says otherwise.
        settings = {mode, option, loop, 60, false};
        times.fileStartTime = times.taskStartTime = kStart;
        times.fileEndTime = kStart + 60;
    }
    // Runs one pass at kStart + offset. The times persist between calls, so offsets should rise as
    // a real clock would.
    RunTimePass At(std::int64_t offset, AppState state = APP_RECORDING)
    {
        return RunTimerPass(times, state, settings, kStart + offset);
    }
};

TEST(RunTime, NothingHappensOutsideARecording)
{
    for (AppState s : {APP_UNUSABLE, APP_READY, APP_STARTING}) {
        Recording r(RECORD_MODE_FILE_DURATION, RECORD_OPTION_SINGLE_FILE, false);
        const RunTimePass p = r.At(100, s);
        EXPECT_FALSE(p.ran);
        EXPECT_FALSE(p.stop);
        EXPECT_EQ(r.times.fileRunTimeText, "00:00:00");
    }
    // Stopping still counts as running, since the file is open until the writer is done.
    Recording r(RECORD_MODE_FILE_DURATION, RECORD_OPTION_SINGLE_FILE, false);
    EXPECT_TRUE(r.At(100, APP_STOPPING).ran);
}

// The split decision per mode, option and deletion rule.
TEST(RunTime, FileDurationSplitsOncePerPeriodAsTheFileRulesSay)
{
    struct Case {
        const char* name;
        std::int32_t mode, option;
        bool loop;
        bool lastSeriesFile; // as the writer tells it
        bool send, stop, restart;
    };
    // Without a loop, a single file asks for a stop and sends nothing. A loop or a series tells
    // the worker and restarts the period. For the last file of a series the worker is told, but
    // the period does not restart and the pass itself requests no stop.
    const Case cases[] = {
        {"single, no loop: one period then stop", RECORD_MODE_FILE_DURATION, RECORD_OPTION_SINGLE_FILE, false, false,
         false, true, false},
        {"single loop: restart and tell the worker", RECORD_MODE_FILE_DURATION, RECORD_OPTION_SINGLE_FILE, true, false,
         true, false, true},
        {"multiple, more files to come", RECORD_MODE_FILE_DURATION, RECORD_OPTION_MULTIPLE_FILES, false, false, true,
         false, true},
        {"multiple, the series' last file", RECORD_MODE_FILE_DURATION, RECORD_OPTION_MULTIPLE_FILES, false, true, true,
         false, false},
        {"file size mode never splits", RECORD_MODE_FILE_SIZE, RECORD_OPTION_MULTIPLE_FILES, false, true, false, false,
         false},
        {"manual never splits", RECORD_MODE_MANUAL, RECORD_OPTION_SINGLE_FILE, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r(c.mode, c.option, c.loop);
        r.settings.lastSeriesFile = c.lastSeriesFile;
        // The limit is inclusive: nothing happens at 59 s, and the split comes at exactly 60 s.
        const RunTimePass before = r.At(59);
        EXPECT_FALSE(before.sendDurationElapsed);
        EXPECT_FALSE(before.stop);
        EXPECT_FALSE(r.times.splitPending);

        const RunTimePass due = r.At(60);
        EXPECT_EQ(due.sendDurationElapsed, c.send);
        EXPECT_EQ(due.stop, c.stop);
        const bool split = c.mode == RECORD_MODE_FILE_DURATION;
        EXPECT_EQ(r.times.periodElapsed, split);
        EXPECT_EQ(r.times.splitPending, split);
        // A restart moves the file's start to kStart + 60 and its end to kStart + 120; otherwise
        // the start stays, so the file display can go on from it.
        EXPECT_EQ(r.times.fileStartTime, c.restart ? kStart + 60 : kStart);
        if (c.restart) {
            EXPECT_EQ(r.times.fileEndTime, kStart + 120);
        }

        // No second split until the writer's answer clears splitPending.
        const RunTimePass again = r.At(200);
        EXPECT_FALSE(again.sendDurationElapsed);
        EXPECT_FALSE(again.stop);
    }
}

TEST(RunTime, AfterTheWritersAnswerTheNextPeriodSplitsAndMissedPeriodsSplitOnce)
{
    Recording r(RECORD_MODE_FILE_DURATION, RECORD_OPTION_MULTIPLE_FILES, false);
    EXPECT_TRUE(r.At(60).sendDurationElapsed);
    r.times.splitPending = false; // the writer started the next file
    EXPECT_FALSE(r.At(119).sendDurationElapsed);
    EXPECT_TRUE(r.At(120).sendDurationElapsed);
    r.times.splitPending = false;
    // The window was blocked for three periods: one split, the period starts now.
    EXPECT_TRUE(r.At(320).sendDurationElapsed);
    // The old period ended at 180. Moving on by a single period would leave its end at 240,
    // already past, and cause another split at once; starting from 320 puts the next one at 380.
    EXPECT_EQ(r.times.fileStartTime, kStart + 320);
    r.times.splitPending = false;
    EXPECT_FALSE(r.At(379).sendDurationElapsed);
    EXPECT_TRUE(r.At(380).sendDurationElapsed);
}

// Catching up by adding the duration until it passes the present would never finish with a
// duration of zero.
TEST(RunTime, ADurationOfZeroDoesNotHangThePass)
{
    Recording r(RECORD_MODE_FILE_DURATION, RECORD_OPTION_SINGLE_FILE, true);
    // The end time is still kStart + 60 from the constructor, so a split at 5 s shows that the
    // stored end alone does not decide.
    r.settings.fileDurationSec = 0;
    EXPECT_TRUE(r.At(5).sendDurationElapsed);
    EXPECT_EQ(r.times.fileStartTime, kStart + 5);
}

TEST(RunTime, TheDisplaysFollowTheFileAndTheTask)
{
    {
        // Single file without loop: the task display repeats the file display.
        Recording r(RECORD_MODE_MANUAL, RECORD_OPTION_SINGLE_FILE, false);
        const RunTimePass p = r.At(3725);
        EXPECT_TRUE(p.fileTextChanged);
        EXPECT_EQ(r.times.fileRunTimeText, "01:02:05");
        EXPECT_EQ(r.times.taskRunTimeText, "01:02:05");
    }
    {
        // Multiple files: the file display restarts with each file, the task counts on.
        Recording r(RECORD_MODE_FILE_SIZE, RECORD_OPTION_MULTIPLE_FILES, false);
        r.times.fileStartTime = kStart + 100;
        r.At(130);
        EXPECT_EQ(r.times.fileRunTimeText, "00:00:30");
        EXPECT_EQ(r.times.taskRunTimeText, "00:02:10");
    }
    {
        // A wrapped loop file in File Duration mode shows the duration itself.
        Recording r(RECORD_MODE_FILE_DURATION, RECORD_OPTION_SINGLE_FILE, true);
        r.times.periodElapsed = true;
        // Keeps the pass at 95 s from splitting again, so the file text comes from the
        // wrapped-file rule alone.
        r.times.splitPending = true;
        const RunTimePass p = r.At(95);
        EXPECT_TRUE(p.fileTextChanged);
        EXPECT_EQ(r.times.fileRunTimeText, "00:01:00");
        EXPECT_EQ(r.times.taskRunTimeText, "00:01:35");
    }
    {
        // ... and in the other modes the file display stays as it was.
        Recording r(RECORD_MODE_FILE_SIZE, RECORD_OPTION_SINGLE_FILE, true);
        r.times.periodElapsed = true;
        // A recognisable text shows that the pass leaves it alone, while the task display moves on
        // to 95 s.
        r.times.fileRunTimeText = "00:00:42";
        const RunTimePass p = r.At(95);
        EXPECT_FALSE(p.fileTextChanged);
        EXPECT_EQ(r.times.fileRunTimeText, "00:00:42");
        EXPECT_EQ(r.times.taskRunTimeText, "00:01:35");
    }
}

// The stored index says nothing of the last file: a name that was taken
// moves the index on without a file, and only the writer counts the files.
TEST(RunTime, TheStoredFileIndexDoesNotDecideTheLastFile)
{
    ScopedMemoryProfile profile;
    ProfileSection::Set("4711_01");
    ProfileSection::WriteInt("File index controlled by application", 10);
    // The stored index is 10, but lastSeriesFile is false, and that flag is what decides.
    Recording r(RECORD_MODE_FILE_DURATION, RECORD_OPTION_MULTIPLE_FILES, false);
    EXPECT_TRUE(r.At(60).sendDurationElapsed);
    EXPECT_EQ(r.times.fileStartTime, kStart + 60) << "more files to come: the period restarts";
}

} // namespace
