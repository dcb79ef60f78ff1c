/*
 * Checks which file sizes and durations may be set in a given application state, and which state
 * follows a change of the record file. The limits tighten only while recording, because the file
 * being written must not be over its limit at once. The functions get state, sizes and times as
 * arguments, so the tests need no running recording.
 */
#include "window_logic/RecordOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordOptions, WhileRecordingTheFileSizeMayOnlyGrow)
{
    struct Case {
        std::int32_t mb;
        AppState state;
        bool accepted;
    };
    // Size at the start 100 MB, the current file is 120 MB.
    const Case cases[] = {
        {100, APP_RECORDING, false}, {124, APP_RECORDING, false}, {125, APP_RECORDING, true},
        {99, APP_READY, true},       {1, APP_STARTING, true},     {1, APP_STOPPING, true},
        {0, APP_READY, false},       {0, APP_RECORDING, false},   {-5, APP_READY, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSizeAccepted(c.mb, c.state, 100, 120), c.accepted) << c.mb << " in state " << c.state;
    // The size passes the margin over the current file, 10 + 5 MB, but not the 200 MB from the
    // start, so both limits must hold.
    EXPECT_FALSE(FileSizeAccepted(150, APP_RECORDING, 200, 10)) << "below the size at the start";
}

TEST(RecordOptions, WhileRecordingTheCurrentFileMustNotEndWithinFiveSeconds)
{
    // The file has run for 100 s. With the five-second margin, 105 is the smallest duration
    // accepted while recording and 104 is refused; zero is refused in either state tried.
    const std::int64_t start = 1'800'000'000, now = start + 100;
    struct Case {
        std::uint32_t seconds;
        AppState state;
        bool accepted;
    };
    const Case cases[] = {
        {104, APP_RECORDING, false}, {105, APP_RECORDING, true}, {30, APP_RECORDING, false}, {30, APP_READY, true},
        {1, APP_STOPPING, true},     {0, APP_READY, false},      {0, APP_RECORDING, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDurationAccepted(c.seconds, c.state, start, now), c.accepted)
            << c.seconds << " in state " << c.state;
}

TEST(RecordOptions, ANewRecordFileNeverEndsARecordingsStopButton)
{
    struct Case {
        std::int32_t flags;
        AppState current;
        AppState next;
    };
    // Error flags choose between ready and unusable only when the application is in one of those
    // two states. Starting, recording and stopping pass through unchanged, even with a file error,
    // so a running recording can still be stopped.
    const Case cases[] = {
        {0, APP_UNUSABLE, APP_READY},
        {0, APP_READY, APP_READY},
        {APP_FLAG_FILE_ERROR, APP_READY, APP_UNUSABLE},
        {APP_FLAG_NO_ADAPTER, APP_UNUSABLE, APP_UNUSABLE},
        {0, APP_STARTING, APP_STARTING},
        {0, APP_RECORDING, APP_RECORDING},
        {APP_FLAG_FILE_ERROR, APP_RECORDING, APP_RECORDING},
        {0, APP_STOPPING, APP_STOPPING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateAfterRecordFile(c.flags, c.current), c.next) << c.flags << " from " << c.current;
}

} // namespace
