/*
 * Turns messages into time-stamped lines, converts them to UTF-16 and appends them to a file.
 * LogLine adds time and level and hands over to WriteLine, which takes the mutex; WriteLocked does
 * the writing and expects the mutex to be held. Lines that come while the file is not open are
 * dropped.
 */
#include "LogThread.h"

#include "os/Utf16.h"
#include "twsnmp/SnmpLog.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::size_t kLineUnits = 1024; // the line buffer, CR LF included
}

CLogThread::CLogThread(std::string fileName, const os::Clock& clock) : fileName(std::move(fileName)), clock(clock) {}

CLogThread::~CLogThread() { CloseLog(); }

bool CLogThread::InitInstance() { return true; }

std::string CLogThread::TimeText() const
{
    std::tm tm{};
    if (!clock.LocalNow(tm))
        return "0000-00-00 00:00:00";
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void CLogThread::StartLog()
{
    std::lock_guard lock(mutex);
    if (fd >= 0)
        close(fd);
    fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0)
        return;
    // The mutex is already held and cannot be taken twice, so WriteLine must not be called here.
    WriteLocked(TimeText() + " INFO : TWSNMP File Logging started");
}

void CLogThread::LogLine(std::string_view text, int level)
{
    const char* tag = nullptr;
    switch (level) {
    case SNMP_LOG_INFO:
        tag = "INFO : ";
        break;
    case SNMP_LOG_WARN:
        tag = "WARN : ";
        break;
    case SNMP_LOG_ALARM:
        tag = "ALAR : ";
        break;
    default:
        return;
    }
    std::string line = TimeText() + " " + tag;
    line.append(text);
    // WriteLocked adds another CR LF, which makes the empty line after the message.
    line += "\r\n";
    WriteLine(line);
}

void CLogThread::WriteLine(std::string_view line)
{
    std::lock_guard lock(mutex);
    WriteLocked(line);
}

void CLogThread::WriteLocked(std::string_view line)
{
    if (fd < 0)
        return;
    std::u16string units = os::Utf8ToUtf16(line);
    // A line of 1500 units is cut to 1022 and ends at 1024 with CR LF, 2048 bytes; a LogLine
    // message cut this way loses its own CR LF.
    if (units.size() > kLineUnits - 2)
        units.resize(kLineUnits - 2);
    units += u"\r\n";
    const std::string bytes = os::Utf16LeBytes(units);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    fdatasync(fd);
}

void CLogThread::CloseLog()
{
    std::lock_guard lock(mutex);
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The destructor uses CloseLog, which writes no closing line, so this must run before it to get
// one.
void CLogThread::ExitInstance()
{
    std::lock_guard lock(mutex);
    if (fd < 0)
        return;
    WriteLocked(TimeText() + " INFO : File Logging stopped");
    close(fd);
    fd = -1;
}

bool CLogThread::IsOpen() const
{
    std::lock_guard lock(mutex);
    return fd >= 0;
}
