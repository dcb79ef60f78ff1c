#pragma once
// The status text once the schedule editor has closed: the next schedule as
// "Next schedule : Monday at 07:30:00" (weekly) or "Next schedule : 2026/3/1
// at 07:30:00" (other kinds), " (resume)" while a resume entry exists; or
// that no schedule is found, or that schedule control is off.
#include "os/Clock.h"

#include <string>

// The window has a schedule entry of its own; this one is the stored entry.
struct ScheduleEntry;

struct ScheduleEditedStatus {
    std::string text;
    bool flash = false; // no schedule found: the window flashes twice
};

// closest: the closest schedule with its next start, nullptr when there is
// none. A next start that is not set shows -1 for each of its parts.
ScheduleEditedStatus StatusAfterScheduleEdit(bool scheduleMode, const ScheduleEntry* closest, bool resume);
// The same for the stored entry numbered closestNumber (0: none) of the
// current profile section, with its next start from clock's present time.
ScheduleEditedStatus StatusAfterScheduleEdit(bool scheduleMode, int closestNumber, bool resume, const os::Clock& clock);
