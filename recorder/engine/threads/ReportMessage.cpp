/*
 * Turns one report into at most two posts, each with its own heap copy of the text, because each
 * receiver owns the payloads it gets.
 */
#include "engine/threads/ReportMessage.h"

#include <string>

#include "engine/threads/LoggingThread.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ThreadMessages.h"

void ReportMessage(LogLevel level, std::string_view text, bool toStatusBar, bool toLog)
{
    if (toLog) {
        CLoggingThread::GetInstance().PostToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(level),
                                                   NewPayload<std::string>(text));
    }
    if (toStatusBar)
        MainWindowHolder::Post(WM_STATUS_TEXT, 0, NewPayload<std::string>(text));
}
