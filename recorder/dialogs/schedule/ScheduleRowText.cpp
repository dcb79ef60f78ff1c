/*
 * Turns one stored schedule into the column texts of its list row. The mode decides the type and
 * day columns, and the remaining columns are filled alike for the three kinds.
 */
#include "ScheduleRowText.h"

#include <cstdio>

namespace {

std::string Format(const char* format, auto... args)
{
    char buf[128];
    // Cuts off a text longer than 127 characters; the file path therefore bypasses this helper.
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

} // namespace

std::string WeekdayNames(int mask)
{
    static constexpr const char* kNames[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    std::string out;
    for (int i = 0; i < 7; ++i) {
        // Bit 0 is MON, so mask 5 gives "MON,WED" and mask 0 an empty text.
        if (!(mask & (1 << i)))
            continue;
        if (!out.empty())
            out += ",";
        out += kNames[i];
    }
    return out;
}

std::optional<ScheduleRow> ScheduleRowText(const ScheduleEntry& e)
{
    ScheduleRow row;
    switch (e.mode) {
    case SCHED_ONCE:
        row[COL_TYPE] = "One-Shot";
        row[COL_DAY] = Format("%04d/%02d/%02d", e.year, e.month, e.day);
        break;
    case SCHED_WEEKLY:
        row[COL_TYPE] = "Day of the Week";
        row[COL_DAY] = WeekdayNames(e.weekdayMask);
        break;
    case SCHED_PERIODIC:
        row[COL_TYPE] = "Every";
        // The period is stored in seconds but shown in whole days; the division drops any
        // remainder.
        row[COL_DAY] =
            Format("%d day(s) from %04d/%02d/%02d", e.everySec / kScheduleDaySeconds, e.year, e.month, e.day);
        break;
    default:
        return std::nullopt;
    }
    row[COL_ID] = std::to_string(e.number);
    row[COL_START] = Format("%02d:%02d:%02d", e.startHour, e.startMin, e.startSec);
    // A stop at or before the start falls on the next day: 23:00:00 (82800) to 01:00:00 (3600)
    // shows "01:00:00 (+1)", and so do equal times.
    const int start = e.startHour * 3600 + e.startMin * 60 + e.startSec;
    const int stop = e.stopHour * 3600 + e.stopMin * 60 + e.stopSec;
    row[COL_END] = Format(start >= stop ? "%02d:%02d:%02d (+1)" : "%02d:%02d:%02d", e.stopHour, e.stopMin, e.stopSec);
    row[COL_PATH] = e.filePath;
    if (e.multiSec != 0)
        row[COL_OPTION] = Format("%d sec / file", e.multiSec);
    return row;
}
