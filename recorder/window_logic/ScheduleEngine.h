#pragma once
// The main window's scheduler without the window: the table of stored
// schedules with their next starts, the due test of timer 3, the closest
// schedule and its "Next schedule : " text of timer 7, the schedule button,
// the resume entry and the run flags. All times are local wall-clock times
// compared on the calendar, so a schedule keeps its time of day across
// daylight-saving changes. User-interface thread only.
//
// The window's side, as thin wrappers:
//   start-up:  ClearScheduleRunFlags(); MigrateLegacySchedules(); ReloadTable();
//              when schedule mode and resume are on, CreateResumeEntry().
//   timer 3:   while schedule mode is on, `if (auto s = engine.Pass(state == APP_READY))`
//              apply PlanScheduledStart(*s, ...) and press Record.
//   editor:    after it closed, ReloadTable() and StatusAfterEditor(scheduleMode).
//   timer 7:   ReloadTable(); ShowNextSchedule(FindClosestSchedule(), recordFile).
//   button:    OnScheduleButton(scheduleMode, scheduleResume).
//   run end:   RunEnded() when a recording stops, a start is refused or the
//              worker fails, whichever way it ends.
#include "window_logic/ScheduleDateTime.h"
#include "window_logic/ScheduleEntry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What timer 3 starts: the entry's number, length, seconds per file and path.
struct ScheduleStart {
    int number = 0;
    std::int32_t totalSec = 0;
    std::int32_t multiSec = 0;
    std::string filePath;
};

// The recording settings a scheduled start applies before Record is pressed.
struct ScheduledStartPlan {
    std::string baseFileName;         // SettingsStore::SetBaseFileName
    std::string recordDirectory;      // SettingsStore::SetRecordDirectory (with its '/')
    std::string recordFile;           // SettingsStore::SetRecordFile, without extension
    std::int32_t fileDurationSec = 0; // the duration edit and "Max Time"
    bool oneFile = true;              // single file, no loop; else several files
    std::int32_t files = 0;           // several files: length / seconds per file
    std::int32_t maxFiles = 0;        // the index of the last file; 0: no limit
    std::int32_t fileIndex = 0;       // the index of the first file; 0 without limit
};
// currentRecordFile is the store's record file, used for the folder and name
// when the schedule has no path; a recording extension of the path is cut
// (ScheduleTargetName), and a one-file target gets "_%Y%m%d_%H%M%S" of now,
// so that every run has a file of its own. A length shorter than one file of
// its seconds is recorded as one file.
ScheduledStartPlan PlanScheduledStart(const ScheduleStart& start, const std::string& currentRecordFile,
                                      const LocalDateTime& now);

// The "Next schedule : " status text of timer 7.
struct NextScheduleNotice {
    bool shown = false;  // false: leave the status bar alone
    bool failed = false; // the folder cannot be written: flash twice and log text as ALARM
    std::string text;    // for the status bar
};

// The schedule button's effect on the window.
struct ScheduleButtonResult {
    bool scheduleMode = false; // the new state of schedule control (written as "Shedule Status")
    int icon = 0;              // 141 on, 1282 off (shown unpressed)
    std::string status;        // for the status bar
    bool flash = false;        // no schedule found: flash twice
};

// The status text after the schedule editor closed.
struct ScheduleStatus {
    std::string text;
    bool flash = false; // no schedule found: flash twice
};

class ScheduleEngine {
public:
    struct Collaborators {
        const os::Clock* clock = nullptr;              // the system clock when empty
        std::function<bool(const std::string&)> probe; // ProbeRecordTarget when empty
    };
    ScheduleEngine();
    explicit ScheduleEngine(Collaborators c);

    // Rebuilds entries 1 to 100 from the stored values, then the next starts.
    void ReloadTable();
    void ComputeNextStartTimes();
    // Entry n (1..100) of the table; an empty entry has mode SCHED_NONE.
    const ScheduleEntry& Entry(int n) const { return table[static_cast<std::size_t>(n)]; }

    // One pass of timer 3. The first due entry without run flag is taken;
    // when ready (APP_READY) its run flag is set and it is returned for the
    // window to start; otherwise nothing changes and it is tried again in
    // the next pass while it is due. An entry is due from its start for 4 s,
    // or since the previous pass when that was longer ago (at most 60 s), so
    // a short hold-up of the window or a clock jumping forward skips nothing.
    // An occurrence that was taken once is never taken again (a refused
    // start is not repeated, an hour repeated at the end of summer time does
    // not start it twice). An impossible date is never due.
    std::optional<ScheduleStart> Pass(bool ready);
    // Forgets the previous pass; when schedule control is switched on.
    void ResetPassWindow() { havePrevious = false; }

    // The run of the entry last started ended (stopped, refused at start,
    // failed in the worker): its run flag is cleared. Harmless at other ends.
    void RunEnded();

    // Number of the entry with the nearest next start not before now (ties
    // to the lower number, nothing beyond 3650 days); 0 when none.
    int FindClosestSchedule() const;

    // Timer 7: in the last 300 to 10 s before entry n starts, tests that its
    // folder can be written (the entry's path + "__temp.txt"; for an entry
    // without path the record folder's "ScheduleRecording__temp.txt") and
    // gives the text to show.
    NextScheduleNotice ShowNextSchedule(int n, const std::string& currentRecordFile) const;

    // Writes a one-shot entry that lets a multi-file weekly or periodic
    // schedule running at this moment go on from its next file boundary, and
    // makes it the resume entry. Returns its number; 0 (no resume entry) when
    // nothing runs, less than one file is left or no value is free.
    int CreateResumeEntry();
    // Deletes the resume entry written since the program started, if any,
    // from the profile section it was written in.
    void DropResumeEntry();

    // The schedule button: drops the resume entry, then switches schedule
    // control off or on (with a resume entry when resume is on) and writes
    // "Shedule Status".
    ScheduleButtonResult OnScheduleButton(bool scheduleMode, bool scheduleResume);

    // What the status bar shows once the editor has closed: the closest
    // schedule, that none was found, or that schedule control is off.
    ScheduleStatus StatusAfterEditor(bool scheduleMode) const;

    int CurrentScheduleIndex() const { return currentScheduleIndex; }
    int ResumeEntryIndex() const { return resumeEntryIndex; }

private:
    std::optional<LocalDateTime> Now() const;
    // "Monday at 12:00:00" or "2026/12/18 at 12:00:00" of entry n's next
    // start, with " (resume)" while a resume entry exists.
    std::string NextStartText(int n) const;
    const os::Clock& clock() const;

    Collaborators collaborators;
    std::array<ScheduleEntry, kMaxSchedules + 1> table{};
    std::array<std::optional<std::int64_t>, kMaxSchedules + 1> takenStarts{}; // the occurrence last taken
    int currentScheduleIndex = 0;
    int resumeEntryIndex = 0;
    std::string resumeSection; // the profile section it was written in
    bool havePrevious = false;
    std::int64_t previousReal = 0;
    std::int64_t previousLocal = 0;
};

// The latest start of the entry not after now, when there is one (the due
// test's occurrence); empty for an impossible date, a weekly entry without
// days or a periodic one without period.
std::optional<LocalDateTime> LatestStart(const ScheduleEntry& entry, const LocalDateTime& now);
// The first start not before now, as the table shows it.
std::optional<LocalDateTime> NextStart(const ScheduleEntry& entry, const LocalDateTime& now);
