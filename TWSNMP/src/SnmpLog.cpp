/*
 * Passes log lines to a replaceable log object. An atomic flag turns logging on and off, while a
 * mutex guards the object pointer and each write through it.
 */
#include "twsnmp/SnmpLog.h"

#include "LogThread.h"
#include "SnmpLogControl.h"

#include <atomic>
#include <mutex>

namespace SnmpLog {
namespace {
std::atomic<bool> g_enabled{false};
std::mutex g_logLock; // one line at a time, and the object's lifetime
CLogThread* g_log = nullptr;
} // namespace

bool IsLogEnabled() { return g_enabled.load(); }

void LogMessage(std::string_view text, int level)
{
    // Tested before locking, so a disabled log costs callers no wait.
    if (!g_enabled.load() || level == SNMP_LOG_NONE)
        return;
    std::lock_guard lock(g_logLock);
    if (g_log)
        g_log->LogLine(text, level);
}

CLogThread* GetLoggingThread()
{
    std::lock_guard lock(g_logLock);
    return g_log;
}

void SetLogEnabled(bool enabled) { g_enabled.store(enabled); }

CLogThread* SetLoggingThread(CLogThread* log)
{
    // LogMessage writes under the same lock, so after this returns it no longer uses the old
    // object.
    std::lock_guard lock(g_logLock);
    CLogThread* old = g_log;
    g_log = log;
    return old;
}

} // namespace SnmpLog
