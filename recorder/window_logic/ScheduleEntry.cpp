/*
 * Turns schedules into their stored text and back, and judges whether such a text is sound.
 * ParseScheduleText and CheckScheduleText both start from SplitScheduleText but differ in
 * strictness: parsing takes 0 for a number it cannot read, while checking stops at the first
 * defect and returns its reason. The functions that store a text from outside therefore check it
 * before they write it. Nothing here touches the profile; each function works on its arguments
 * alone.
 */
#include "window_logic/ScheduleEntry.h"

#include <charconv>
#include <cstdio>

namespace {

// A number in exactly the "%d" form (no blanks, no leading zeros, no "+").
std::optional<std::int64_t> PlainNumber(std::string_view s)
{
    // A 32-bit "%d" needs at most 11 characters ("-2147483648"), and 12 characters still fit an
    // int64_t easily, so the conversion below cannot overflow.
    if (s.empty() || s.size() > 12)
        return std::nullopt;
    const std::string_view digits = s[0] == '-' ? s.substr(1) : s;
    // Refuses "-", "007" and "-0", which from_chars would either reject or quietly accept as 0 or
    // 7.
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || (s[0] == '-' && digits == "0"))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character that is no digit, so "12a" is caught by the end
    // pointer and not by the error code.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// A missing number is in no range, so callers need no separate test for it.
bool InRange(std::optional<std::int64_t> v, std::int64_t lo, std::int64_t hi) { return v && *v >= lo && *v <= hi; }

} // namespace

std::optional<LocalDateTime> ScheduleEntry::FirstStart() const
{
    return LocalDateTime::Make(year, month, day, startHour, startMin, startSec);
}

std::vector<std::string> SplitScheduleText(std::string_view text)
{
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = text.find('|', from);
        // The text after the last bar is a field too, even when empty: "7|1148|" gives "7", "1148"
        // and "". The exact field count in CheckScheduleText depends on this.
        fields.emplace_back(text.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
        if (bar == std::string_view::npos)
            return fields;
        from = bar + 1;
    }
}

std::int32_t ScheduleFieldNumber(std::string_view field)
{
    // Stops at the first character that is no digit, so a whole stored text may be passed to get
    // its field 0: "7|1148|..." gives 7. A lone "-" or a number beyond 32 bits makes from_chars
    // fail and gives 0.
    std::size_t end = !field.empty() && field[0] == '-' ? 1 : 0;
    while (end < field.size() && field[end] >= '0' && field[end] <= '9')
        ++end;
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + end, value);
    return ec == std::errc() && ptr == field.data() + end ? value : 0;
}

std::optional<ScheduleEntry> ParseScheduleText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const std::vector<std::string> f = SplitScheduleText(text);
    auto num = [&](std::size_t i) { return i < f.size() ? ScheduleFieldNumber(f[i]) : 0; };
    ScheduleEntry e;
    e.number = num(0);
    e.mode = num(1);
    // Field 2 has two meanings: the weekday mask for weekly entries, the year for others. The mode
    // must therefore be read first.
    if (e.mode == SCHED_WEEKLY) {
        e.weekdayMask = num(2);
        e.year = 100;
    } else {
        e.year = num(2);
    }
    e.month = num(3);
    e.day = num(4);
    e.startHour = num(5);
    e.startMin = num(6);
    e.startSec = num(7);
    e.totalSec = num(8);
    e.stopHour = num(9);
    e.stopMin = num(10);
    e.stopSec = num(11);
    e.everySec = num(12);
    e.multiSec = num(13);
    e.filePath = f.size() > 14 ? f[14] : std::string();
    // Taken from the last character of the whole text, the same place SetScheduleRunFlag changes,
    // and not from field 15.
    e.running = text.back() == '1';
    return e;
}

std::string FormatScheduleText(const ScheduleEntry& e)
{
    // Fourteen numbers of at most 11 characters and 14 bars make 168 characters, so the buffer
    // cannot cut them. The path is appended outside it and may have any length.
    char fields[256];
    std::snprintf(fields, sizeof fields, "%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|", e.number, e.mode,
                  e.mode == SCHED_WEEKLY ? e.weekdayMask : e.year, e.month, e.day, e.startHour, e.startMin, e.startSec,
                  e.totalSec, e.stopHour, e.stopMin, e.stopSec, e.everySec, e.multiSec);
    return fields + e.filePath + (e.running ? "|1" : "|0");
}

std::int32_t ScheduleLength(int startHour, int startMin, int startSec, int stopHour, int stopMin, int stopSec)
{
    const std::int32_t start = startHour * 3600 + startMin * 60 + startSec;
    const std::int32_t stop = stopHour * 3600 + stopMin * 60 + stopSec;
    // From 23:00:00 to 01:00:00 gives 3600 - 82800 + 86400 = 7200 seconds. Equal times give 86400,
    // never 0.
    return stop > start ? stop - start : stop - start + kScheduleDaySeconds;
}

std::optional<std::string> CheckScheduleText(std::string_view text)
{
    const std::vector<std::string> f = SplitScheduleText(text);
    // A "|" inside the path would add a field, so the exact count also refuses such paths.
    if (f.size() != kScheduleFieldCount)
        return "a schedule needs 16 fields separated by \"|\"";
    // After this loop each of the 14 numbers has a value, so the checks below may dereference them
    // without a test.
    std::optional<std::int64_t> n[14];
    for (int i = 0; i < 14; ++i) {
        n[i] = PlainNumber(f[i]);
        if (!n[i])
            return "field " + std::to_string(i) + " is not a number: \"" + f[i] + "\"";
    }
    if (!InRange(n[0], 1, kMaxSchedules))
        return "the schedule number must be 1 to 100";
    const std::int64_t mode = *n[1];
    if (mode != SCHED_ONCE && mode != SCHED_WEEKLY && mode != SCHED_PERIODIC)
        return "unknown schedule mode " + f[1];
    if (!InRange(n[5], 0, 23) || !InRange(n[6], 0, 59) || !InRange(n[7], 0, 59))
        return "the start time is out of range";
    if (!InRange(n[9], 0, 23) || !InRange(n[10], 0, 59) || !InRange(n[11], 0, 59))
        return "the stop time is out of range";
    // The same span that ScheduleLength can return for valid times of day.
    if (!InRange(n[8], 1, kScheduleDaySeconds))
        return "the length must be 1 to 86400 seconds";
    if (mode == SCHED_WEEKLY) {
        // Seven day bits, SCHED_MON to SCHED_SUN: 0 names no day, and anything above 0x7f has a
        // bit that is no day.
        if (!InRange(n[2], 1, 0x7f))
            return "the weekday mask must name at least one day";
        if (*n[3] != 0 || *n[4] != 0)
            return "a weekly schedule has no date";
    } else if (!InRange(n[2], 1000, 9999) ||
               !LocalDateTime::Make(static_cast<int>(*n[2]), static_cast<int>(*n[3]) > 0 ? static_cast<int>(*n[3]) : 0,
                                    static_cast<int>(*n[4]) > 0 ? static_cast<int>(*n[4]) : 0, 0, 0, 0)) {
        return "the start date is not a real date";
    }
    if (mode == SCHED_PERIODIC) {
        // 604800 passes as 7 days; 90000 is in range but leaves a remainder of 3600 and is
        // refused.
        if (!InRange(n[12], kScheduleDaySeconds, 365LL * kScheduleDaySeconds) || *n[12] % kScheduleDaySeconds != 0)
            return "the period must be 1 to 365 days";
    } else if (*n[12] != 0) {
        return "only a periodic schedule has a period";
    }
    if (!InRange(n[13], 0, kScheduleDaySeconds))
        return "the seconds per file must be 0 to 86400";
    // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative and taken for control
    // characters. The quote and ">" are refused because the list file has no escaping:
    // ParseScheduleList would end the value or the tag there.
    for (unsigned char c : f[14])
        if (c < 0x20 || c == 0x7f || c == '"' || c == '>')
            return "the path holds a character a schedule cannot keep";
    if (f[15] != "0" && f[15] != "1")
        return "the run flag must be 0 or 1";
    return std::nullopt;
}
