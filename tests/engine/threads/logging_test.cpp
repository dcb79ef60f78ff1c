// test-label: threads
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

#include "engine/threads/LoggingThread.h"
#include "engine/threads/ReportMessage.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "os/Utf16.h"
#include "common/FakeClock.h"
#include "common/PlantedLinks.h"
#include "support/RecordingTrapSink.h"
#include "support/TestSupport.h"

using testsupport::FileExists;
using testsupport::ReadFile;

namespace {

using namespace testsupport;

constexpr std::int64_t kTime = 1772600767; // 2026-03-04 05:06:07 UTC
constexpr int kSync = WM_APP + 0x7F0;      // unhandled: a send of it waits for the queue

class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.SetRecordDirectory(dir.slash());
        settings.SetLogFileName("KelvraLog.txt");
        ASSERT_EQ(logging.Start(nullptr), &logging);
    }
    void TearDown() override { logging.Stop(); }

    void Log(std::int32_t level, const std::string& text)
    {
        logging.PostToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(level), NewPayload<std::string>(text));
    }
    void Sync() { EXPECT_EQ(logging.SendToThread(kSync, 0, 0), -1); }
    int SendFlag(int id, std::uint8_t value) { return logging.SendToThread(id, 0, NewPayload<std::uint8_t>(value)); }
    std::string LogPath() const { return dir.slash() + "KelvraLog.txt"; }

    testsupport::TempDir dir;
    testsupport::FakeClock clock{kTime};
    testsupport::RecordingTrapSink traps;
    SettingsStore settings;
    CLoggingThread logging{{&settings, &clock, &traps}};
};

TEST_F(LoggingTest, LinesAreUtf16LittleEndianWithPrefixTimeAndCrLf)
{
    Log(LOG_INFO, "one");
    Log(LOG_WARN, "two");
    Log(LOG_ALARM, "three");
    Log(LOG_DEBUG, "four");
    Log(9, "five");
    Sync();
    const std::u16string expected = u"2026-03-04 05:06:07 INFO : one\r\n"
                                    u"2026-03-04 05:06:07 WARN : two\r\n"
                                    u"2026-03-04 05:06:07 ALAR : three\r\n"
                                    u"2026-03-04 05:06:07 DEBUG : four\r\n"
                                    u"2026-03-04 05:06:07  five\r\n";
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(expected)); // no BOM before the first line
}

// True when any descriptor of this process refers to the file.
bool OpenInThisProcess(const std::string& path)
{
    std::error_code ec;
    const auto target = std::filesystem::canonical(path, ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == target)
            return true;
    }
    return false;
}

TEST_F(LoggingTest, TheFileIsClosedBetweenLines)
{
    Log(LOG_INFO, "first");
    Sync();
    ASSERT_TRUE(FileExists(LogPath()));
    EXPECT_FALSE(OpenInThisProcess(LogPath()));
    Log(LOG_INFO, "second");
    Sync();
    EXPECT_FALSE(OpenInThisProcess(LogPath()));
}

TEST_F(LoggingTest, ExistingLogIsAppendedToAndTextIsConvertedFromUtf8)
{
    logging.Stop();
    CLoggingThread second({&settings, &clock});
    second.Start(nullptr);
    second.PostToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(1),
                        NewPayload<std::string>("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    second.Stop();
    CLoggingThread third({&settings, &clock});
    third.Start(nullptr);
    third.PostToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(2), NewPayload<std::string>("again"));
    third.Stop();
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(u"2026-03-04 05:06:07 INFO : caf\u00E9 \U0001F600\r\n"
                                                    u"2026-03-04 05:06:07 WARN : again\r\n"));
}

TEST_F(LoggingTest, DirectoryIsTheRecordDirectoryOrTheLogDirectory)
{
    testsupport::TempDir other;
    struct Case {
        bool logDirIsRecordDir;
        std::string logDirectory;
        std::string expectedDir;
    };
    const Case cases[] = {
        {true, other.slash(), dir.slash()},
        {false, other.slash(), other.slash()},
        {false, other.path(), other.slash()}, // a missing separator is supplied
    };
    int n = 0;
    for (const Case& c : cases) {
        settings.SetLogDirIsRecordDir(c.logDirIsRecordDir);
        settings.SetLogDirectory(c.logDirectory);
        settings.SetLogFileName("log" + std::to_string(n) + ".txt");
        EXPECT_EQ(logging.LogFilePath(), c.expectedDir + "log" + std::to_string(n) + ".txt");
        Log(LOG_INFO, "here");
        Sync();
        EXPECT_TRUE(FileExists(c.expectedDir + "log" + std::to_string(n) + ".txt")) << n;
        ++n;
    }
}

TEST_F(LoggingTest, WithoutAFolderNoLogIsWrittenIntoTheCurrentFolder)
{
    testsupport::TempDir cwd;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(cwd.path().c_str()), 0);
    settings.SetLogDirIsRecordDir(true);
    settings.SetRecordDirectory("");
    settings.SetLogFileName("nowhere.txt");
    EXPECT_EQ(logging.LogFilePath(), "");
    Log(LOG_ALARM, "lost");
    Sync();
    EXPECT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(cwd.Files().empty());
}

TEST_F(LoggingTest, ACutLineStillEndsWithCrLf)
{
    Log(LOG_INFO, std::string(1500, 'x'));
    Log(LOG_INFO, "next");
    Sync();
    const std::u16string head = u"2026-03-04 05:06:07 INFO : ";
    std::u16string first = head + std::u16string(1021 - head.size(), u'x') + u"\r\n";
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(first + head + u"next\r\n"));
}

TEST_F(LoggingTest, WithLoggingOffAndForwardingOnNoFileIsTouchedButTheTrapGoesOut)
{
    EXPECT_EQ(SendFlag(WM_ENABLE_LOGGING, 0), 0);
    EXPECT_EQ(logging.SendToThread(WM_SNMP_FORWARD_ON, 0, 0), 0);
    Log(LOG_ALARM, "input lost");
    Log(0, "no level: not forwarded");
    EXPECT_EQ(logging.SendToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(1), 0), 1); // no text
    Sync();
    EXPECT_FALSE(FileExists(LogPath()));
    const auto lines = traps.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].id, WM_SNMP_TRAP);
    EXPECT_EQ(lines[0].level, LOG_ALARM);
    EXPECT_EQ(lines[0].line, "2026-03-04 05:06:07 ALAR : input lost");

    EXPECT_EQ(logging.SendToThread(WM_SNMP_DISCONNECT, 0, 0), 0);
    EXPECT_EQ(SendFlag(WM_ENABLE_LOGGING, 1), 0);
    Log(LOG_INFO, "after disconnect");
    Sync();
    EXPECT_EQ(traps.Count(), 1u);
    EXPECT_TRUE(FileExists(LogPath()));
}

// The window sets the record file, then its folder: a line written between
// the two stays in the folder the settings still name, and the note of the
// move names the folder of devices and goes into the file it names.
TEST_F(LoggingTest, ALineBetweenTheRecordFileAndItsFolderGoesWhereTheSettingsSay)
{
    testsupport::TempDir home;
    const char* previousHome = std::getenv("HOME");
    const std::string restore = previousHome ? previousHome : "";
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string userLog = home.slash() + "Kelvra/KelvraLog.txt";
    const std::string link = dir.slash() + "sink";
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    struct Step {
        std::string recordFile, recordDirectory, expectedPath;
        std::string note; // the folder the note names; empty for none
    };
    const Step steps[] = {
        {"/dev/null", dir.slash(), LogPath(), ""},
        {"/dev/null", "/dev/", userLog, "/dev/"},
        {link, "/dev/", userLog, ""},
        {link, dir.slash(), userLog, dir.slash()},
        {dir.slash() + "plain", dir.slash(), LogPath(), ""},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n);
        settings.SetRecordFile(step.recordFile);
        settings.SetRecordDirectory(step.recordDirectory);
        EXPECT_EQ(logging.LogFilePath(), step.expectedPath);
        const std::string before = ReadFile(step.expectedPath);
        Log(LOG_INFO, "line " + std::to_string(n++));
        Sync();
        std::u16string added;
        if (!step.note.empty())
            added = u"2026-03-04 05:06:07 WARN : The message log is written to " + os::Utf8ToUtf16(userLog) +
                    u": the folder " + os::Utf8ToUtf16(step.note) + u" holds devices\r\n";
        added += u"2026-03-04 05:06:07 INFO : line " + os::Utf8ToUtf16(std::to_string(n - 1)) + u"\r\n";
        EXPECT_EQ(ReadFile(step.expectedPath), before + os::Utf16LeBytes(added));
    }
    if (previousHome)
        ::setenv("HOME", restore.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// The home folder set to a private one for a test's time.
class ScopedHome {
public:
    ScopedHome()
    {
        if (const char* previous = std::getenv("HOME"))
            saved = previous;
        ::setenv("HOME", home.path().c_str(), 1);
    }
    ~ScopedHome()
    {
        if (saved)
            ::setenv("HOME", saved->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    std::string UserLog() const { return home.slash() + "Kelvra/KelvraLog.txt"; }

private:
    testsupport::TempDir home;
    std::optional<std::string> saved;
};

// Lines whose log folder is missing go to the user's folder, with a note
// once, until the folder exists.
TEST_F(LoggingTest, AMissingFolderSendsTheLinesToTheUserFolderUntilItExists)
{
    const ScopedHome home;
    const std::string sub = dir.slash() + "later/";
    settings.SetRecordDirectory(sub);
    Log(LOG_INFO, "moved");
    Log(LOG_INFO, "moved too");
    Sync();
    EXPECT_EQ(ReadFile(home.UserLog()),
              os::Utf16LeBytes(u"2026-03-04 05:06:07 WARN : The message log is written to " +
                               os::Utf8ToUtf16(home.UserLog()) + u": " + os::Utf8ToUtf16(sub) +
                               u"KelvraLog.txt is not used (its folder does not exist)\r\n"
                               u"2026-03-04 05:06:07 INFO : moved\r\n2026-03-04 05:06:07 INFO : moved too\r\n"));
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    Log(LOG_INFO, "kept");
    Sync();
    EXPECT_EQ(ReadFile(sub + "KelvraLog.txt"), os::Utf16LeBytes(u"2026-03-04 05:06:07 INFO : kept\r\n"));
}

// A log file that a line must not be written into (a FIFO would hold the
// thread, and the program with it, for good; a link another member of a
// shared folder planted would lead the lines into a file of their choosing)
// is refused once, with the reason, and the log goes on in the user's
// folder; lines go back to the folder once it is fit again.
TEST_F(LoggingTest, ALogFileThatIsNoFileOrAnotherUsersLinkIsRefusedAndTheLogMoves)
{
    const ScopedHome home;
    const std::string victim = dir.file("victim");
    int reader = -1;
    struct Case {
        const char* what;
        std::function<bool(const std::string& log)> make; // false: cannot be made here
        std::string why;
        std::string folder = "team"; // the record folder's name
    };
    const Case cases[] = {
        {"FIFO without a reader", [](const std::string& log) { return ::mkfifo(log.c_str(), 0600) == 0; },
         "it is a FIFO"},
        {"FIFO in a folder whose name would forge a line",
         [](const std::string& log) { return ::mkfifo(log.c_str(), 0600) == 0; }, "it is a FIFO",
         "x\n2026-03-04 05:06:07 ALAR : forged"},
        {"FIFO with a reader",
         [&](const std::string& log) {
             return ::mkfifo(log.c_str(), 0600) == 0 &&
                    (reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0;
         },
         "it is a FIFO"},
        {"folder", [](const std::string& log) { return ::mkdir(log.c_str(), 0700) == 0; }, "it is a directory"},
        {"another member's link in a group folder",
         [&](const std::string& log) { return CanPlantForOthers() && PlantLink(victim, log, kNobodyUid); },
         "the link {log} belongs to user nobody (uid 65534), who neither runs the program nor owns the folder it "
         "is in"},
    };
    const std::string team = dir.file("team");
    ASSERT_TRUE(CanPlantForOthers() ? MakeGroupFolder(team) : ::mkdir(team.c_str(), 0700) == 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.file(c.folder);
        std::filesystem::create_directory(folder);
        settings.SetRecordDirectory(folder + "/");
        const std::string log = folder + "/KelvraLog.txt";
        std::string shownLog = log; // as the line shows it
        for (std::size_t at; (at = shownLog.find('\n')) != std::string::npos;)
            shownLog.replace(at, 1, "\\n");
        WriteFile(victim, "");
        std::filesystem::remove(home.UserLog());
        if (!c.make(log))
            continue; // no other users without root
        Log(LOG_INFO, "first");
        Log(LOG_INFO, "second");
        std::string why = c.why;
        if (const auto at = why.find("{log}"); at != std::string::npos)
            why.replace(at, 5, log);
        const std::string expected = os::Utf16LeBytes(
            u"2026-03-04 05:06:07 WARN : The message log is written to " + os::Utf8ToUtf16(home.UserLog()) + u": " +
            os::Utf8ToUtf16(shownLog) + u" is not used (" + os::Utf8ToUtf16(why) +
            u")\r\n2026-03-04 05:06:07 INFO : first\r\n2026-03-04 05:06:07 INFO : second\r\n");
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(home.UserLog()) == expected; })) << ReadFile(home.UserLog());
        // A thread held in the opening of a FIFO would go on once it has a reader.
        const int release = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        Sync();
        for (int fd : {release, std::exchange(reader, -1)})
            if (fd >= 0)
                ::close(fd);
        EXPECT_EQ(ReadFile(victim), "");
        std::filesystem::remove(log);
        Log(LOG_INFO, "back");
        Sync();
        EXPECT_EQ(ReadFile(log), os::Utf16LeBytes(u"2026-03-04 05:06:07 INFO : back\r\n"));
        std::filesystem::remove(log);
    }
}

// True when the thread sleeps inside a write() call.
bool AsleepInWrite(std::uint32_t tid)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    const std::string stat = ReadFile(task + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S')
        return false;
    return ReadFile(task + "/syscall").rfind(std::to_string(SYS_write) + " ", 0) == 0;
}

TEST_F(LoggingTest, AStopThatTimesOutLeavesTheOpenFileToTheThread)
{
    // A log "file" that stops taking bytes: a terminal nobody reads, so the
    // thread blocks in the middle of a line with the file open.
    const int reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::grantpt(reader), 0);
    ASSERT_EQ(::unlockpt(reader), 0);
    ASSERT_EQ(::symlink(::ptsname(reader), LogPath().c_str()), 0);
    // More than the terminal's buffers hold.
    for (int i = 0; i < 400; ++i)
        Log(LOG_INFO, std::string(900, 'x'));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return AsleepInWrite(logging.ThreadId()); }));

    logging.SetStopTimeoutMs(50);
    logging.Stop(); // gives up while the line is being written
    EXPECT_FALSE(logging.HasEnded());

    char sink[4096];
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        while (::read(reader, sink, sizeof sink) > 0) {
        }
        return logging.HasEnded();
    }));
    ::close(reader);
}

TEST_F(LoggingTest, AFailingClockLeavesTheTimeEmpty)
{
    clock.FailLocalTime(true);
    Log(LOG_INFO, "x");
    Sync();
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(u" INFO : x\r\n"));
}

TEST_F(LoggingTest, HandlersKeepTheirFlagsAndRefuseOtherMessages)
{
    EXPECT_EQ(SendFlag(WM_REMOTE_CONTROL_MODE, 1), 0);
    EXPECT_TRUE(logging.RemoteControl());
    EXPECT_EQ(SendFlag(WM_REMOTE_CONTROL_MODE, 0), 0);
    EXPECT_FALSE(logging.RemoteControl());
    EXPECT_EQ(SendFlag(WM_TRAP_SENDING, 1), 0); // freed, nothing else
    EXPECT_EQ(SendFlag(WM_ENABLE_LOGGING, 0), 0);
    EXPECT_FALSE(logging.LoggingEnabled());
    EXPECT_EQ(logging.SendToThread(WM_START_RECORDING, 0, 0), -1);
}

// The program's end stops the log while lines are still queued, and the
// file manager reports its re-ordering after that.
TEST_F(LoggingTest, EveryLineQueuedAtTheStopIsWrittenAndALineReportedAfterItToo)
{
    std::u16string expected;
    for (int i = 0; i < 100; ++i) {
        Log(LOG_INFO, "line " + std::to_string(i));
        expected += u"2026-03-04 05:06:07 INFO : line " + os::Utf8ToUtf16(std::to_string(i)) + u"\r\n";
    }
    logging.Stop();
    ASSERT_TRUE(logging.HasEnded());
    Log(LOG_ALARM, "after the stop");
    expected += u"2026-03-04 05:06:07 ALAR : after the stop\r\n";
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(expected));
}

// The window loads the settings after the log has started: what was reported
// before waits for the folder they name, unless they switch the log off.
TEST_F(LoggingTest, LinesReportedBeforeTheSettingsNameAFolderWaitForIt)
{
    settings.SetRecordDirectory("");
    Log(LOG_WARN, "before the load");
    Sync();
    EXPECT_FALSE(FileExists(LogPath()));
    settings.SetRecordDirectory(dir.slash());
    EXPECT_EQ(SendFlag(WM_ENABLE_LOGGING, 1), 0);
    std::u16string expected = u"2026-03-04 05:06:07 WARN : before the load\r\n";
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(expected));

    settings.SetRecordDirectory("");
    Log(LOG_INFO, "dropped with the log");
    Sync();
    settings.SetRecordDirectory(dir.slash());
    EXPECT_EQ(SendFlag(WM_ENABLE_LOGGING, 0), 0);
    EXPECT_EQ(SendFlag(WM_ENABLE_LOGGING, 1), 0);
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(expected));

    settings.SetRecordDirectory("");
    Log(LOG_INFO, "until the end");
    Sync();
    settings.SetRecordDirectory(dir.slash());
    logging.Stop();
    expected += u"2026-03-04 05:06:07 INFO : until the end\r\n";
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(expected));
}

// A record file named "a\nb" must not break its log line in two, nor forge one.
TEST_F(LoggingTest, ControlCharactersAreWrittenEscapedInTheLineAndItsTrap)
{
    EXPECT_EQ(logging.SendToThread(WM_SNMP_FORWARD_ON, 0, 0), 0);
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"File created: a\nb.ts", "File created: a\\nb.ts"},
        {"cr\r tab\t", "cr\\r tab\\t"},
        {"\x1B[31mred\x7F", "\\x1B[31mred\\x7F"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"nel\xC2\x85 ls\xE2\x80\xA8 ps\xE2\x80\xA9", "nel\\u0085 ls\\u2028 ps\\u2029"},
        {"caf\xC3\xA9 back\\slash \xE2\x82\xAC \xC2\xA0", "caf\xC3\xA9 back\\slash \xE2\x82\xAC \xC2\xA0"},
        // A text's own line end is dropped, the breaks before it are written out.
        {"Wrong frequency setting\n", "Wrong frequency setting"},
        {"crlf\r\n", "crlf"},
        {"inside\nand two at the end\n\n", "inside\\nand two at the end\\n"},
        {"\n", ""},
    };
    std::string expected;
    for (const Case& c : cases) {
        Log(LOG_ALARM, c.text);
        expected += "2026-03-04 05:06:07 ALAR : " + c.shown + "\r\n";
    }
    Sync();
    EXPECT_EQ(ReadFile(LogPath()), os::Utf16LeBytes(os::Utf8ToUtf16(expected)));
    const auto sent = traps.Lines();
    ASSERT_EQ(sent.size(), std::size(cases));
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].line, "2026-03-04 05:06:07 ALAR : " + cases[i].shown);
}

TEST_F(LoggingTest, StartsOnceOnly)
{
    EXPECT_EQ(logging.Start(nullptr), nullptr);
    logging.Stop();
    EXPECT_EQ(logging.Start(nullptr), nullptr);
    CLoggingThread neverStarted;
    neverStarted.Stop(); // nothing to stop
    EXPECT_EQ(logging.Priority(), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(logging.IdleTimeoutMs(), 10u);
    EXPECT_EQ(logging.Name(), "CLoggingThread-Thread");
}

} // namespace
