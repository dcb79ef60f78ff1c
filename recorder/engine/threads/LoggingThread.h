#pragma once
// The message log: a lowest-priority thread that appends one line per
// reported message to a UTF-16LE text file (no BOM, CR LF, opened and
// closed around each line so that other programs can read it in between)
// and, while the SNMP link asks for it, hands each line on as a trap.
// Control characters of a text are written escaped (EscapedText.h).
//
// No line reported before the program ends is lost: lines reported before
// the settings name the log's folder (the main window loads them once the
// thread runs) are held and written once they do; lines whose folder does
// not exist go to the user's folder until it does; what the stop left queued
// is written before the thread ends; and a line reported after that (the
// file manager's re-ordering at the program's end) is written at once on
// the reporting thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/threads/Reporter.h"
#include "engine/threads/VzBaseThread.h"

namespace os {
class Clock;
}
class CWorkerThread;
class SettingsStore;
class SnmpTrapSink;

// The line prefix of a level ("INFO :", ...); empty for any other level.
const char* LogLevelPrefix(int level);

class CLoggingThread : public VzBaseThread {
public:
    static constexpr std::size_t kLineUnits = 1024; // UTF-16 units per line, with the terminator
    static constexpr std::size_t kHeldLines = 512;  // held until a folder is named, as many as the queue takes

    // What the thread uses; an empty member means the program's own.
    struct Collaborators {
        SettingsStore* settings = nullptr; // GetSettingsStore()
        const os::Clock* clock = nullptr;  // the system clock
        SnmpTrapSink* snmpSink = nullptr;  // none: there is no SNMP link to forward to
    };

    // The program's logging thread, built with the program's collaborators.
    static CLoggingThread& GetInstance();

    CLoggingThread();
    explicit CLoggingThread(const Collaborators& collaborators);
    ~CLoggingThread() override;

    // Starts the thread with logging on and forwarding off; returns this,
    // or nullptr when it was already started (also after a stop).
    CLoggingThread* Start(CWorkerThread* worker);
    // Stops the thread when it was started and closes the log file.
    void Stop();

    // Queued while the thread runs (or before it ever ran); once it has
    // ended, handled at once on the caller's thread.
    bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam) override;

    // The program's SNMP link, which the singleton cannot be built with (it
    // lives above the engine); given at start-up, before remote control.
    void SetSnmpSink(SnmpTrapSink* sink) { snmpSink = sink; }

    // The log file's path from the current settings; empty (no log file)
    // when they name no folder. A folder of devices (/dev, or the folder of
    // a record file that is a device) gives way to the user's folder.
    std::string LogFilePath() const;

    bool LoggingEnabled() const { return loggingEnabled; }
    bool ForwardToSnmp() const { return forwardToSnmp; }
    bool RemoteControl() const { return remoteControl; }

protected:
    // The loop, then what the stop left queued; from then on posts are
    // handled where they are made.
    int Run() override;
    int OnMessage(ThreadMessage& message) override;
    bool OnStart(void* param, int priority, std::uint32_t idleTimeoutMs) override;
    void OnStop() override;

    // Writes one line and forwards it; frees both payloads.
    int WriteLogLine(std::int32_t* level, std::string* text);
    int OpenLogFile(const std::string& path);
    void AppendLine(std::string_view line);
    void CloseLogFile();

private:
    // The folder the settings name for the log, with its '/'; empty for none.
    std::string SettingsFolder() const;
    bool HoldsDevices(const std::string& folder) const;
    // The log file in folder, or in the user's folder when it holds devices.
    std::string PathIn(const std::string& folder, bool devices) const;
    // Once per change: the line that says where the log went instead, from
    // a folder of devices or from a file that the opening refused.
    void NoteMovedLog(const std::string& folder, bool devices, const std::string& path, const std::string& timeText);
    // A warning about the log, into the open file, and to the status bar when asked.
    void WriteNote(const std::string& timeText, const std::string& note, bool toStatusBar);
    // Once per change: why the user's folder cannot take the log, where the
    // operator sees it, since the log itself cannot hold it.
    void NoteUserFolder(const std::string& problem);
    // The held lines, then line when given, into the file the settings
    // name; held when they name no folder yet.
    void WriteToFile(const std::string& timeText, const std::string* line);
    std::string TimeText() const;

    std::atomic<bool> loggingEnabled{true};
    int logFile = -1; // open only while one line is written
    std::atomic<bool> remoteControl{false};
    std::atomic<bool> forwardToSnmp{false};
    bool started = false;
    CWorkerThread* worker = nullptr; // kept only

    SettingsStore& settings;
    const os::Clock& clock;
    std::atomic<SnmpTrapSink*> snmpSink;
    Reporter report;                   // the status bar's note of a log that moved
    std::string movedFrom;             // the folder of devices the log was last moved away from
    std::string userFolderProblem;     // the last one said
    std::deque<std::string> heldLines; // formatted, waiting for a folder

    // Held while a post is queued or handled at once and at the thread's
    // last look at its queue, so that no post falls between that look and
    // the change to handling at once.
    std::mutex postLock;
    bool handledAtOnce = false; // guarded by postLock
    // What the last opening refused (neither a file nor a device, a link it
    // may not follow, a missing folder), and where the line went instead
    // ("": nowhere).
    struct Refusal {
        std::string path;
        std::string why;
        std::string movedTo;
        bool shown = true; // its note goes to the status bar too
    } refused;
    std::string notedRefusal; // the refused path the last note was about
};
