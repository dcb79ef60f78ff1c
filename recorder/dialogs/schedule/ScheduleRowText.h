#pragma once
// The texts of one row of the editor's schedule list, from a stored entry.
#include "window_logic/ScheduleEntry.h"

#include <array>
#include <string>

enum ScheduleColumn { COL_ID, COL_TYPE, COL_DAY, COL_START, COL_END, COL_PATH, COL_OPTION, COL_COUNT };

using ScheduleRow = std::array<std::string, COL_COUNT>;

// Empty when the entry's mode is none of the three kinds (no row then).
std::optional<ScheduleRow> ScheduleRowText(const ScheduleEntry& entry);

// The checked days' names, MON to SUN, joined by ",".
std::string WeekdayNames(int mask);
