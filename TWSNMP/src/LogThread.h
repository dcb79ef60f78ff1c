#pragma once
// The agent's diagnostic log file: UTF-16 little-endian, no byte-order mark,
// each message line followed by an empty line. Not a thread: its operations
// are called directly, under its own lock.
#include "os/Clock.h"

#include <mutex>
#include <string>
#include <string_view>

class CLogThread {
public:
    CLogThread(std::string fileName, const os::Clock& clock);
    ~CLogThread();
    CLogThread(const CLogThread&) = delete;
    CLogThread& operator=(const CLogThread&) = delete;

    bool InitInstance();
    // Opens (appending, never following a link) and writes the opening line.
    void StartLog();
    // Levels 1241 INFO, 1242 WARN, 1243 ALARM; others write nothing.
    void LogLine(std::string_view text, int level);
    // The line and CR LF, cut to 1024 characters; flushed before returning.
    void WriteLine(std::string_view line);
    void CloseLog();
    // Writes the closing line and closes.
    void ExitInstance();

    bool IsOpen() const;
    const std::string& FileName() const { return fileName; }

private:
    std::string TimeText() const;
    void WriteLocked(std::string_view line);

    std::string fileName;
    const os::Clock& clock;
    int fd = -1;
    mutable std::mutex mutex;
};
