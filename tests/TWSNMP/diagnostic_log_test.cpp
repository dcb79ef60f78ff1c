// The agent's diagnostic files: the UTF-16 log, the trace files, the alive
// file; only in a configured directory, never through a link.
#include "LogThread.h"
#include "SnmpLogControl.h"
#include "os/Utf16.h"
#include "support/AgentFixture.h"
#include "twsnmp/SnmpLog.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testsupport;
// Gives the expected text as the bytes the log file holds, two for each of these characters, so it
// can be compared with or searched in the raw contents of the file.
std::string U16(const std::string& s) { return os::Utf16LeBytes(os::Utf8ToUtf16(s)); }
} // namespace

// The comparison covers the whole file, so it also proves that the two lines at level NONE and at
// the unknown level 7 left nothing behind. Only lines from LogLine are followed by an empty line;
// the started and stopped lines end with a single line break.
TEST(LogThread, WritesUtf16LinesEachFollowedByAnEmptyLine)
{
    TempDir dir;
    FakeClock clock;
    clock.SetLocal(12, 34, 56);
    CLogThread log(dir.file("log.txt"), clock);
    ASSERT_TRUE(log.InitInstance());
    log.StartLog();
    log.LogLine("first", SNMP_LOG_INFO);
    log.LogLine("second", SNMP_LOG_WARN);
    log.LogLine("third", SNMP_LOG_ALARM);
    log.LogLine("never", SNMP_LOG_NONE);
    log.LogLine("never", 7);
    log.ExitInstance();
    const std::string t = "2026-12-18 12:34:56";
    EXPECT_EQ(ReadFile(dir.file("log.txt")),
              U16(t + " INFO : TWSNMP File Logging started\r\n" + t + " INFO : first\r\n\r\n" + t +
                  " WARN : second\r\n\r\n" + t + " ALAR : third\r\n\r\n" + t + " INFO : File Logging stopped\r\n"));
}

// The 3000 characters would need 6000 bytes. The line is cut to 2048 bytes, which is 1024 UTF-16
// units, and the line break counts towards them, so the next entry still starts on a line of its
// own.
TEST(LogThread, ALongLineIsCutAndStillEndsTheLine)
{
    TempDir dir;
    FakeClock clock;
    CLogThread log(dir.file("log.txt"), clock);
    log.StartLog();
    // The start line is already in the file; its size is taken off so that only the long line is
    // measured.
    const std::size_t before = ReadFile(dir.file("log.txt")).size();
    log.LogLine(std::string(3000, 'x'), SNMP_LOG_INFO);
    const std::string bytes = ReadFile(dir.file("log.txt")).substr(before);
    EXPECT_EQ(bytes.size(), 2048u);
    // The length 4 is given because the text contains zero bytes; without it the string would end
    // after the carriage return.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
}

// Opening must fail on the link itself. The log then stays closed, a later LogLine has no effect,
// and the file behind the link keeps its contents.
TEST(LogThread, DoesNotFollowALinkInPlaceOfItsFile)
{
    TempDir dir;
    FakeClock clock;
    {
        std::ofstream(dir.file("victim")) << "keep";
    }
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("log.txt").c_str()), 0);
    CLogThread log(dir.file("log.txt"), clock);
    log.StartLog();
    log.LogLine("x", SNMP_LOG_INFO);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(ReadFile(dir.file("victim")), "keep");
}

class AgentDiagnostics : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // The tests load the agent themselves after this, so the directory is known by the time
        // the agent opens its log, and a test can still replace the setting first.
        setenv("TWSNMP_DEBUG_DIR", dir.path().c_str(), 1);
    }
    TempDir dir;
};

// Follows the files from load to unload. The main log is UTF-16 and is searched through U16, while
// the trace files hold plain bytes and are searched directly.
TEST_F(AgentDiagnostics, AConfiguredDirectoryGetsTheLogAndTraceFiles)
{
    {
        std::ofstream(dir.file("GetNextRequest.txt")) << "old contents";
    }
    clock.SetLocal(8, 1, 2);
    LoadAgent();
    EXPECT_TRUE(SnmpLog::IsLogEnabled());
    SnmpLog::LogMessage("hello", SNMP_LOG_INFO);
    const std::string log = ReadFile(dir.file("TWSNMP_WindowsSnmp.txt"));
    EXPECT_NE(log.find(U16("2026-12-18 08:01:02 INFO : TWSNMP.dll loaded\r\n\r\n")), std::string::npos);
    EXPECT_NE(log.find(U16("INFO : hello\r\n\r\n")), std::string::npos);
    EXPECT_NE(ReadFile(dir.file("SNMPlogDllMain.txt")).find("TWSNMP.dll loaded by WindowsSnmp\n"), std::string::npos);
    EXPECT_NE(ReadFile(dir.file("SNMPlogInit.txt")).find("SnmpExtensionInitEx: 47251\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.file("GetNextRequest.txt")), ""); // emptied at load

    // Detaching writes the stop line and closes the log. A message sent afterwards must be dropped
    // without opening the file again.
    TwsnmpProcessDetach();
    EXPECT_NE(ReadFile(dir.file("TWSNMP_WindowsSnmp.txt")).find(U16("INFO : File Logging stopped\r\n")),
              std::string::npos);
    SnmpLog::LogMessage("after unload", SNMP_LOG_INFO);
    EXPECT_EQ(ReadFile(dir.file("TWSNMP_WindowsSnmp.txt")).find(U16("after unload")), std::string::npos);
}

// The first 1000 passes leave no file and pass 1001 writes it. After 1001 more passes the file
// holds the new time alone, so it was replaced and not appended to. The time just after midnight
// shows that leading zeros are kept: 000007.
TEST_F(AgentDiagnostics, TheAliveFileIsRewrittenInPlaceEvery1001Passes)
{
    LoadAgent();
    clock.SetLocal(23, 59, 58);
    Passes(1000);
    EXPECT_NE(access(dir.file("TWSNMPALIVE.txt").c_str(), F_OK), 0);
    Passes(1);
    EXPECT_EQ(ReadFile(dir.file("TWSNMPALIVE.txt")), "Windows SNMP Service related TWSNMP.dll alive: 235958\r\n");
    clock.SetLocal(0, 0, 7);
    Passes(1001);
    EXPECT_EQ(ReadFile(dir.file("TWSNMPALIVE.txt")), "Windows SNMP Service related TWSNMP.dll alive: 000007\r\n");
}

// The link points to a usable directory, so only the check for a link can keep the log off. The
// second check makes sure that no trace file reached the target either.
TEST_F(AgentDiagnostics, ALinkedDirectoryIsNotUsed)
{
    TempDir real;
    const std::string link = dir.file("linked");
    ASSERT_EQ(symlink(real.path().c_str(), link.c_str()), 0);
    setenv("TWSNMP_DEBUG_DIR", link.c_str(), 1);
    LoadAgent();
    EXPECT_FALSE(SnmpLog::IsLogEnabled());
    EXPECT_NE(access(real.file("SNMPlogDllMain.txt").c_str(), F_OK), 0);
}

TEST_F(AgentDiagnostics, ARefusedLoadStopsItsLog)
{
    // A name too long for a file: the main area cannot be made.
    setenv("TWSNMP_SHM_PREFIX", std::string(300, 'x').c_str(), 1);
    // The log is opened before the main area is made, so a load that fails there has to undo it:
    // write the stop line, close the file and give up the logging object.
    EXPECT_FALSE(TwsnmpProcessAttach("/usr/lib/snmp"));
    unsetenv("TWSNMP_SHM_PREFIX");
    EXPECT_FALSE(SnmpLog::IsLogEnabled());
    EXPECT_EQ(SnmpLog::GetLoggingThread(), nullptr);
    EXPECT_NE(ReadFile(dir.file("SNMPlogDllMain.txt")).find("hMapObject == NULL"), std::string::npos);
    EXPECT_NE(ReadFile(dir.file("TWSNMP_WindowsSnmp.txt")).find(U16("INFO : File Logging stopped\r\n")),
              std::string::npos);
}
