#pragma once
// The library's own control of its diagnostic log (load and unload).
class CLogThread;

namespace SnmpLog {
CLogThread* GetLoggingThread();
void SetLogEnabled(bool enabled);
// Takes the log object (nullptr forgets it); returns the one it replaces.
CLogThread* SetLoggingThread(CLogThread* log);
} // namespace SnmpLog
