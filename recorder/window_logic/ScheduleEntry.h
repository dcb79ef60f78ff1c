#pragma once
// One schedule: its kinds, the in-memory entry and the 16-field text under
// which the profile keeps it ("|" between the fields, the run flag last).
#include "window_logic/ScheduleDateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The values are the control ids of the editor's mode buttons.
enum ScheduleMode : std::int32_t {
    SCHED_NONE = 0,
    SCHED_ONCE = 1148,
    SCHED_WEEKLY = 1149,
    SCHED_PERIODIC = 1150,
};

// Weekday mask of weekly schedules.
enum : std::int32_t {
    SCHED_MON = 0x01,
    SCHED_TUE = 0x02,
    SCHED_WED = 0x04,
    SCHED_THU = 0x08,
    SCHED_FRI = 0x10,
    SCHED_SAT = 0x20,
    SCHED_SUN = 0x40,
};

constexpr int kMaxSchedules = 100;
constexpr int kScheduleFieldCount = 16;
constexpr std::int32_t kScheduleDaySeconds = 86400;

struct ScheduleEntry {
    std::int32_t number = 0; // field 0, the value name it is stored under
    std::string filePath;    // without extension; may be empty
    std::optional<LocalDateTime> nextStart;
    std::int32_t mode = SCHED_NONE;
    std::int32_t year = 0; // 100 for weekly entries
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t startHour = 0;
    std::int32_t startMin = 0;
    std::int32_t startSec = 0;
    std::int32_t stopHour = 0;
    std::int32_t stopMin = 0;
    std::int32_t stopSec = 0;
    std::int32_t totalSec = 0;
    std::int32_t weekdayMask = 0; // weekly entries only
    std::int32_t everySec = 0;    // periodic: days x 86400
    std::int32_t multiSec = 0;    // seconds per file; 0 = one file
    bool running = false;         // the run flag, field 15 "1"

    bool Empty() const { return mode == SCHED_NONE; }
    // The start date at the start time (once and periodic); empty when impossible.
    std::optional<LocalDateTime> FirstStart() const;
};

// The text split at every "|"; an empty text gives no field.
std::vector<std::string> SplitScheduleText(std::string_view text);

// The leading decimal number of a field ("%d" form, a sign allowed), 0 when
// there is none or it does not fit.
std::int32_t ScheduleFieldNumber(std::string_view field);

// The entry of a stored text, read leniently as the scheduler reads it:
// missing fields count as 0 or empty. Empty for an empty text.
std::optional<ScheduleEntry> ParseScheduleText(std::string_view text);

// The 16-field text of an entry, with its run flag.
std::string FormatScheduleText(const ScheduleEntry& entry);

// Seconds from start to stop, a whole day when the stop is not later.
std::int32_t ScheduleLength(int startHour, int startMin, int startSec, int stopHour, int stopMin, int stopSec);

// Empty when the text is a complete, sound entry: 16 fields, every number
// in "%d" form and in its range, number 1 to 100, a known mode with a real
// date (once, periodic) or a weekday mask (weekly), a period of whole days
// from 1 to 365, and a path without "|", a double quote, ">" or control
// characters. Otherwise the reason, for the operator.
std::optional<std::string> CheckScheduleText(std::string_view text);
