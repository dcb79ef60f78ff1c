#pragma once
// One recording schedule of the main window's schedule table.
#include <cstdint>
#include <string>

struct ScheduleEntry {
    std::string path;           // record file of the schedule; empty: unused
    std::int64_t startTime = 0; // next start, seconds since 1970-01-01
};
