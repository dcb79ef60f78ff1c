/*
 * Converts between calendar parts and a count of seconds since 1970 in which each day has 86400
 * seconds. Arithmetic goes through that count: Plus adds to Serial and FromSerial splits the sum
 * again, so month ends and leap years come out of the chrono calendar. Serial and Weekday do not
 * check their parts, which must already form a real date.
 */
#include "window_logic/ScheduleDateTime.h"

#include <chrono>

namespace {

constexpr std::int64_t kDay = 86400;

// Rounds down, where plain division rounds toward zero. Serial -1 must give day -1 and second
// 86399, which is 1969-12-31 23:59:59.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

std::optional<LocalDateTime> LocalDateTime::Make(int year, int month, int day, int hour, int minute, int second)
{
    // The ranges are tested before the casts to unsigned; ok() then rejects days the month lacks,
    // such as 31 February.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(static_cast<unsigned>(day))};
    if (!ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return LocalDateTime{year, month, day, hour, minute, second};
}

LocalDateTime LocalDateTime::FromSerial(std::int64_t serial)
{
    const std::int64_t days = FloorDiv(serial, kDay);
    const std::int64_t sod = serial - days * kDay;
    const std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(days))};
    return LocalDateTime{static_cast<int>(ymd.year()),
                         static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day())),
                         static_cast<int>(sod / 3600),
                         static_cast<int>(sod / 60 % 60),
                         static_cast<int>(sod % 60)};
}

std::int64_t LocalDateTime::Serial() const
{
    const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(static_cast<unsigned>(day))};
    const std::int64_t days = std::chrono::sys_days(ymd).time_since_epoch().count();
    return days * kDay + hour * 3600 + minute * 60 + second;
}

int LocalDateTime::Weekday() const
{
    // The remainder is -6 to 6, so adding 11 (4 for Thursday plus 7) keeps the sum positive before
    // the last modulo.
    return static_cast<int>(FloorDiv(Serial(), kDay) % 7 + 11) % 7; // 1970-01-01 was a Thursday
}

LocalDateTime LocalDateTime::AtTime(int h, int m, int s) const
{
    LocalDateTime r = *this;
    r.hour = h;
    r.minute = m;
    r.second = s;
    return r;
}

std::optional<LocalDateTime> LocalNow(const os::Clock& clock)
{
    std::tm tm{};
    if (!clock.LocalNow(tm))
        return std::nullopt;
    // A leap second reads as the second before it.
    return LocalDateTime::Make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec > 59 ? 59 : tm.tm_sec);
}
