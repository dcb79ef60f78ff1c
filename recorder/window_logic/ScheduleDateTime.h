#pragma once
// A local wall-clock date and time as the schedules use it: no time zone,
// differences taken on the calendar, so that a schedule keeps its time of
// day across daylight-saving changes. An impossible date (31 February,
// month 13) makes the value invalid; an invalid value is never due and
// never upcoming.
#include "os/Clock.h"

#include <cstdint>
#include <optional>

struct LocalDateTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    // The value when the parts form a real date and time of day, else empty.
    static std::optional<LocalDateTime> Make(int year, int month, int day, int hour, int minute, int second);
    // From seconds counted on the calendar since 1970-01-01 00:00:00.
    static LocalDateTime FromSerial(std::int64_t serial);

    std::int64_t Serial() const; // seconds since 1970-01-01 00:00:00 on the calendar
    int Weekday() const;         // 0 Sunday .. 6 Saturday
    LocalDateTime Plus(std::int64_t seconds) const { return FromSerial(Serial() + seconds); }
    LocalDateTime AtTime(int hour, int minute, int second) const; // the same date at another time of day
    bool operator==(const LocalDateTime&) const = default;
};

// Seconds of a minus b.
inline std::int64_t SecondsBetween(const LocalDateTime& a, const LocalDateTime& b) { return a.Serial() - b.Serial(); }

// The local time of the clock's present second; empty when it cannot be converted.
std::optional<LocalDateTime> LocalNow(const os::Clock& clock);
