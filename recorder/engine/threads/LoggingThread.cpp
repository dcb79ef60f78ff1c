#include "engine/threads/LoggingThread.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "core/UserFolder.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/EscapedText.h"
#include "engine/threads/SnmpTrapSink.h"
#include "engine/threads/ThreadMessages.h"
#include "os/Clock.h"
#include "os/DebugOutput.h"
#include "os/Utf16.h"
#include "os/WritePlace.h"

namespace {

void WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // write errors are ignored; the next line tries again
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

const char* LogLevelPrefix(int level)
{
    switch (level) {
    case 1:
        return "INFO :";
    case 2:
        return "WARN :";
    case 3:
        return "ALAR :";
    case 4:
        return "DEBUG :";
    default:
        return "";
    }
}

namespace {

std::string LogLine(const std::string& timeText, int level, std::string_view text)
{
    return timeText + " " + LogLevelPrefix(level) + " " + ReportedText(text);
}

} // namespace

CLoggingThread& CLoggingThread::GetInstance()
{
    static CLoggingThread instance;
    return instance;
}

CLoggingThread::CLoggingThread() : CLoggingThread(Collaborators{}) {}

CLoggingThread::CLoggingThread(const Collaborators& c)
    : VzBaseThread("CLoggingThread-Thread"),
      settings(c.settings ? *c.settings : GetSettingsStore()),
      clock(c.clock ? *c.clock : os::GetSystemClock()),
      snmpSink(c.snmpSink)
{
}

CLoggingThread::~CLoggingThread()
{
    VzBaseThread::Stop();
    WaitUntilEnded();
    std::lock_guard<std::mutex> guard(postLock);
    CloseLogFile();
}

CLoggingThread* CLoggingThread::Start(CWorkerThread* workerThread)
{
    if (started)
        return nullptr;
    started = true;
    worker = workerThread;
    forwardToSnmp = false;
    loggingEnabled = true;
    VzBaseThread::Start(nullptr, THREAD_PRIORITY_LOWEST, 10);
    return this;
}

void CLoggingThread::Stop()
{
    if (started)
        VzBaseThread::Stop();
    // A thread that outlived the stop timeout may be writing a line with
    // the file; it closes the file itself.
    if (!started || HasEnded()) {
        std::lock_guard<std::mutex> guard(postLock);
        CloseLogFile();
    }
}

bool CLoggingThread::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    std::lock_guard<std::mutex> guard(postLock);
    if (!handledAtOnce)
        return VzBaseThread::PostToThread(id, wParam, lParam);
    ThreadMessage message{id, wParam, lParam, nullptr};
    OnMessage(message);
    return true;
}

int CLoggingThread::Run()
{
    const int code = VzBaseThread::Run();
    if (code != 0)
        return code; // after an exception nothing more is written
    if (loggingEnabled && !heldLines.empty())
        WriteToFile(TimeText(), nullptr);
    // What the stop left queued, in order, and what is posted meanwhile;
    // no post waits for a write here.
    for (;;) {
        ThreadMessage message;
        {
            std::lock_guard<std::mutex> guard(postLock);
            if (!TakeQueued(message)) {
                handledAtOnce = true;
                return code;
            }
        }
        Dispatch(message);
    }
}

bool CLoggingThread::OnStart(void*, int, std::uint32_t) { return true; }

void CLoggingThread::OnStop() {}

std::string CLoggingThread::SettingsFolder() const
{
    std::string folder = settings.GetLogDirIsRecordDir() ? settings.GetRecordDirectory() : settings.GetLogDirectory();
    // No folder (none loaded yet, or a record path that could not be split)
    // is not the current folder: the lines wait for one.
    if (folder.empty())
        return {};
    // The directory texts are meant to end with a separator; a missing one
    // must not glue the file name onto the folder's name.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool CLoggingThread::HoldsDevices(const std::string& folder) const
{
    std::error_code ec;
    if (std::filesystem::equivalent(folder, "/dev", ec))
        return true;
    // The record file's own folder, not the record-folder setting: the window
    // sets the two one after the other, and a line written between them must
    // not take the old folder for the device's.
    const std::string recordFile = settings.GetRecordFile();
    const std::string fileFolder = recordFile.substr(0, recordFile.rfind('/') + 1);
    return folder == fileFolder && std::filesystem::is_character_file(recordFile, ec);
}

std::string CLoggingThread::PathIn(const std::string& folder, bool devices) const
{
    if (folder.empty())
        return {};
    return (devices ? KelvraUserFolder() : folder) + settings.GetLogFileName();
}

std::string CLoggingThread::LogFilePath() const
{
    const std::string folder = SettingsFolder();
    return PathIn(folder, !folder.empty() && HoldsDevices(folder));
}

void CLoggingThread::NoteMovedLog(const std::string& folder, bool devices, const std::string& path,
                                  const std::string& timeText)
{
    if (!refused.path.empty()) {
        if (refused.path == notedRefusal)
            return;
        notedRefusal = refused.path;
        const std::string notUsed = refused.path + " is not used (" + refused.why + ")";
        const std::string note = refused.movedTo.empty()
                                     ? "The message log " + notUsed
                                     : "The message log is written to " + refused.movedTo + ": " + notUsed;
        WriteNote(timeText, note, refused.shown);
        return;
    }
    notedRefusal.clear();
    if (!devices) {
        movedFrom.clear();
        return;
    }
    if (folder == movedFrom || logFile < 0)
        return;
    movedFrom = folder;
    WriteNote(timeText, "The message log is written to " + path + ": the folder " + folder + " holds devices", true);
}

void CLoggingThread::WriteNote(const std::string& timeText, const std::string& note, bool toStatusBar)
{
    AppendLine(LogLine(timeText, LOG_WARN, note));
    if (toStatusBar)
        report(LOG_WARN, note, true, false);
}

void CLoggingThread::NoteUserFolder(const std::string& problem)
{
    if (problem == userFolderProblem)
        return;
    userFolderProblem = problem;
    if (problem.empty())
        return;
    const std::string note = "No message log is written: " + problem;
    os::DebugOutput(note + "\n");
    report(LOG_ALARM, note, true, false);
}

std::string CLoggingThread::TimeText() const
{
    char text[64] = "";
    std::tm tm{};
    if (!clock.LocalNow(tm) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        text[0] = '\0';
    return text;
}

void CLoggingThread::WriteToFile(const std::string& timeText, const std::string* line)
{
    // One reading of the settings for the file and its note, which the
    // window may change meanwhile.
    const std::string folder = SettingsFolder();
    if (folder.empty()) {
        if (line && heldLines.size() < kHeldLines)
            heldLines.push_back(*line);
        return;
    }
    const bool devices = HoldsDevices(folder);
    const std::string path = PathIn(folder, devices);
    // The user's folder is made when the log is first written into it.
    NoteUserFolder(MakeUserFolderFor(path.substr(0, path.rfind('/') + 1)));
    OpenLogFile(path);
    NoteMovedLog(folder, devices, path, timeText);
    for (const std::string& held : heldLines)
        AppendLine(held);
    heldLines.clear();
    if (line)
        AppendLine(*line);
    CloseLogFile();
}

int CLoggingThread::OnMessage(ThreadMessage& message)
{
    switch (message.id) {
    case WM_LOG_MESSAGE:
        return WriteLogLine(FromPayloadWord<std::int32_t>(message.wParam),
                            FromPayloadWord<std::string>(message.lParam));
    case WM_ENABLE_LOGGING: {
        const auto flag = TakePayload<std::uint8_t>(message.lParam);
        loggingEnabled = flag && *flag != 0;
        // The window has loaded the settings: what waited for them is written, or dropped with the log.
        if (!loggingEnabled)
            heldLines.clear();
        else if (!heldLines.empty())
            WriteToFile(TimeText(), nullptr);
        return 0;
    }
    case WM_SNMP_FORWARD_ON:
        forwardToSnmp = true;
        return 0;
    case WM_SNMP_DISCONNECT:
        forwardToSnmp = false;
        return 0;
    case WM_REMOTE_CONTROL_MODE: {
        const auto flag = TakePayload<std::uint8_t>(message.lParam);
        remoteControl = flag && *flag != 0;
        return 0;
    }
    case WM_TRAP_SENDING:
        TakePayload<std::uint8_t>(message.lParam);
        return 0;
    default:
        return -1;
    }
}

int CLoggingThread::WriteLogLine(std::int32_t* levelPayload, std::string* textPayload)
{
    std::unique_ptr<std::int32_t> levelOwner(levelPayload);
    std::unique_ptr<std::string> textOwner(textPayload);
    const std::int32_t level = levelPayload ? *levelPayload : 0;
    if (!textPayload)
        return 1;

    const std::string timeText = TimeText();
    std::string line = LogLine(timeText, level, *textPayload);

    if (loggingEnabled)
        WriteToFile(timeText, &line);
    else
        heldLines.clear();
    if (level != 0 && forwardToSnmp) {
        if (SnmpTrapSink* sink = snmpSink.load())
            sink->PostToThread(WM_SNMP_TRAP, NewPayload<std::int32_t>(level), NewPayload<std::string>(std::move(line)));
    }
    return 0;
}

int CLoggingThread::OpenLogFile(const std::string& path)
{
    CloseLogFile();
    refused = {};
    const auto open = [](const std::string& file, std::string* why) {
        return os::OpenToWrite(file, O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY, 0644,
                               os::kWriteRegular | os::kWriteDevice, why);
    };
    int fd = open(path, &refused.why);
    if (fd < 0 && (!refused.why.empty() || errno == ENOENT)) {
        // A FIFO would hold the thread, a planted link would lead the lines
        // elsewhere, a missing folder would lose them: the log goes on in
        // the user's folder, as for a folder of devices.
        if (refused.why.empty()) {
            // What the window says of the folder where it matters (a start
            // it refuses) stays in the status bar; the note is the log's own.
            refused.why = "its folder does not exist";
            refused.shown = false;
        }
        refused.path = path;
        const std::string instead = KelvraUserFolder() + settings.GetLogFileName();
        std::string why;
        if (instead != path) {
            NoteUserFolder(MakeUserFolderFor(KelvraUserFolder()));
            if ((fd = open(instead, &why)) >= 0)
                refused.movedTo = instead;
        }
    }
    if (fd < 0)
        return errno;
    logFile = fd;
    return 0;
}

void CLoggingThread::AppendLine(std::string_view line)
{
    if (logFile < 0)
        return;
    // At most 1023 units with the line end; a longer line is cut so that
    // it still ends with CR LF and the next message starts a line of its own.
    std::u16string units = os::Utf8ToUtf16(line);
    const std::size_t maxText = kLineUnits - 1 - 2;
    if (units.size() > maxText) {
        std::size_t cut = maxText;
        if (cut > 0 && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF)
            --cut; // never split a surrogate pair
        units.resize(cut);
    }
    units += u"\r\n";
    const std::string bytes = os::Utf16LeBytes(units);
    WriteAll(logFile, bytes.data(), bytes.size());
    (void)::fdatasync(logFile);
}

void CLoggingThread::CloseLogFile()
{
    if (logFile >= 0) {
        ::close(logFile);
        logFile = -1;
    }
}
