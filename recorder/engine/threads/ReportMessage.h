#pragma once
// One way for every part of the recorder to report what happens: a level
// and two routes, the main dialog's status bar and the message log. Callable
// from any thread; it only allocates and posts, and returns at once.
#include <cstdint>
#include <string_view>

#include "engine/threads/TempString.h"

#if defined(LOG_INFO) || defined(LOG_DEBUG)
#error "<syslog.h> macros hide LogLevel; include engine/ReportMessage.h where <syslog.h> is not included"
#endif

enum LogLevel : std::int32_t {
    LOG_INFO = 1,
    LOG_WARN = 2,
    LOG_ALARM = 3,
    LOG_DEBUG = 4, // has a line prefix but no producer
};

void ReportMessage(LogLevel level, std::string_view text, bool toStatusBar, bool toLog);

inline void ReportAlarm(std::string_view text, bool toStatusBar, bool toLog)
{
    ReportMessage(LOG_ALARM, text, toStatusBar, toLog);
}

// Warnings are always logged.
inline void ReportWarning(std::string_view text, bool toStatusBar) { ReportMessage(LOG_WARN, text, toStatusBar, true); }

inline void ReportInfo(std::string_view text, bool toStatusBar, bool toLog)
{
    ReportMessage(LOG_INFO, text, toStatusBar, toLog);
}
