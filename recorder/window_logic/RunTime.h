#pragma once
// The run-time displays and the splitting of a recording by File Duration,
// passed every 250 ms while a recording runs.
#include "core/KelvraApp.h"

#include <cstdint>
#include <string>

// "%02d:%02d:%02d" of a number of seconds; whole days are dropped.
std::string FormatRunTime(std::int64_t seconds);

// The window's file and task times and the last texts of its two run-time
// displays. The times are whole seconds of the monotonic clock: a step of
// the wall clock neither lengthens nor cuts a running recording.
struct RecordTimes {
    std::int64_t fileStartTime = 0;
    std::int64_t fileEndTime = 0;
    std::int64_t taskStartTime = 0;
    bool periodElapsed = false; // a period elapsed or the writer started a new file
    bool splitPending = false;  // a split was asked and the writer has not answered yet
    std::string fileRunTimeText = "00:00:00";
    std::string taskRunTimeText = "00:00:00";
};

struct SplitSettings {
    std::int32_t recordMode = 0;
    std::int32_t recordOption = 0;
    bool loopFile = false;
    std::uint32_t fileDurationSec = 0;
    // The writer's file is the last of a series that ends with it: the
    // writer's rule, so that the window and the writer end it together.
    bool lastSeriesFile = false;
};

// What one pass asks of the window.
struct RunTimePass {
    bool ran = false;                 // false outside a recording: nothing changed
    bool fileTextChanged = false;     // the file display shows times.fileRunTimeText anew
    bool sendDurationElapsed = false; // tell the worker the period ended at `now`
    bool stop = false;                // stop as if Stop were pressed
};

// now: on the clock of the times.
RunTimePass RunTimerPass(RecordTimes& times, AppState state, const SplitSettings& settings, std::int64_t now);

// The file display's text at now: the file's length so far, or the File
// Duration itself once a loop file has wrapped (then, outside File Duration
// mode, the text is left). True when times.fileRunTimeText was set.
bool UpdateFileRunTime(RecordTimes& times, const SplitSettings& settings, std::int64_t now);
