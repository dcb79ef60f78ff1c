/*
 * Counts the handed-on lines whose level is LOG_ALARM in an atomic that other threads can read,
 * and frees each payload once its level has been read.
 */
#include "RunLog.h"

#include "engine/threads/LoggingThread.h"
#include "engine/threads/ReportMessage.h"
#include "engine/threads/ThreadMessages.h"

bool RunLog::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    if (id == WM_SNMP_TRAP) {
        const auto* level = FromPayloadWord<std::int32_t>(wParam);
        if (level && *level == LOG_ALARM)
            ++alarms;
    }
    FreeMessagePayload(id, wParam, lParam);
    return true;
}

void RunLog::HandLinesOn() { CLoggingThread::GetInstance().PostToThread(WM_SNMP_FORWARD_ON, 0, 0); }
