// test-label: threads
// Reporting through the program's own logging thread and main window.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/threads/LoggingThread.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ReportMessage.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "support/RecordingMainWindow.h"
#include "support/TestSupport.h"

using testsupport::ReadUtf16LeFile;
using testsupport::WaitUntil;

namespace {

using namespace testsupport;

// Sent only to wait for the logging thread; Logged uses it as a marker behind the messages queued
// earlier.
constexpr int kSync = WM_APP + 0x7F0;

class ReportTest : public ::testing::Test {
protected:
    // The program's singletons live for the whole process, so they are set
    // up once and left running (also across --gtest_repeat).
    static void SetUpTestSuite()
    {
        static testsupport::TempDir theDir;
        // On a repeated run the directory, settings and thread from the first run are still in
        // use, so nothing may be set up or started twice.
        if (dir)
            return;
        dir = &theDir;
        SettingsStore& s = GetSettingsStore();
        s.SetRecordDirectory(dir->slash());
        s.SetLogDirIsRecordDir(true);
        s.SetLogFileName("KelvraLog.txt");
        // Reported before the logging thread runs: written once it runs.
        ReportInfo("before start", false, true);
        ASSERT_NE(CLoggingThread::GetInstance().Start(nullptr), nullptr);
    }
    // gtest builds a new fixture for each test, so the recorded posts start empty, while the log
    // file is shared; a check that a text is absent needs a text no other test logs.
    void SetUp() override { MainWindowHolder::SetWindow(&window); }
    // The holder must let go of the window before the fixture, which owns it, is destroyed.
    void TearDown() override { MainWindowHolder::ClearWindow(); }

    static std::string Logged()
    {
        // The send returns once the logging thread has handled the message, so lines queued before
        // it are in the file when it is read.
        CLoggingThread::GetInstance().SendToThread(kSync, 0, 0);
        return ReadUtf16LeFile(dir->slash() + "KelvraLog.txt");
    }
    static bool Contains(const std::string& haystack, const std::string& needle)
    {
        return haystack.find(needle) != std::string::npos;
    }

    static testsupport::TempDir* dir;
    testsupport::RecordingMainWindow window;
};

testsupport::TempDir* ReportTest::dir = nullptr;

TEST_F(ReportTest, ReportsMadeBeforeTheThreadRanAreWritten)
{
    // The program's logging thread writes the machine's local time.
    const std::regex line(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO : before start\r\n)");
    // Each try syncs and reads the whole file again. The pattern accepts the line at the start of
    // the file or after a newline.
    EXPECT_TRUE(WaitUntil([&] { return std::regex_search(Logged(), line); }));
}

TEST_F(ReportTest, EachRouteIsTakenOnlyWhenAsked)
{
    struct Case {
        const char* text;
        bool toStatusBar;
        bool toLog;
    };
    const Case cases[] = {
        {"route none", false, false},
        {"route log", false, true},
        {"route bar", true, false},
        {"route both", true, true},
    };
    for (const Case& c : cases)
        ReportMessage(LOG_INFO, c.text, c.toStatusBar, c.toLog);
    const std::string log = Logged();
    const auto posted = window.Posted();
    std::vector<std::string> shown;
    for (const auto& p : posted) {
        EXPECT_EQ(p.msg, WM_STATUS_TEXT);
        EXPECT_EQ(p.wParam, 0u);
        shown.push_back(p.text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"route bar", "route both"}));
    EXPECT_FALSE(Contains(log, "route none"));
    EXPECT_TRUE(Contains(log, "INFO : route log\r\n"));
    EXPECT_FALSE(Contains(log, "route bar"));
    EXPECT_TRUE(Contains(log, "INFO : route both\r\n"));
}

TEST_F(ReportTest, ShorthandsSetTheLevelAndWarningsAreAlwaysLogged)
{
    // ReportWarning takes no log flag: false only keeps the text off the status bar.
    ReportWarning("warned quietly", false);
    ReportAlarm("alarmed", true, true);
    ReportInfo(TempString("info %d", 7), false, true);
    const std::string log = Logged();
    EXPECT_TRUE(Contains(log, "WARN : warned quietly\r\n"));
    EXPECT_TRUE(Contains(log, "ALAR : alarmed\r\n"));
    EXPECT_TRUE(Contains(log, "INFO : info 7\r\n"));
    const auto posted = window.Posted();
    // Of the three reports only the alarm asked for the status bar.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "alarmed");
}

TEST_F(ReportTest, AMessageBoxFromAWorkerThreadIsAlsoLogged)
{
    // With the last argument left out the box text is also logged, here at alarm level; passing
    // false, as in the next call, shows the box only.
    MainWindowHolder::PostMessageBox("Not a correct expression!", "", MB_OK | MB_ICONERROR);
    MainWindowHolder::PostMessageBox("failed with error 28: No space left on device", "Error", MB_OK | MB_ICONERROR,
                                     false);
    const std::string log = Logged();
    EXPECT_TRUE(Contains(log, "ALAR : Not a correct expression!\r\n"));
    EXPECT_FALSE(Contains(log, "No space left"));
    EXPECT_EQ(window.Count(), 2u);
}

TEST_F(ReportTest, StatusTextWithoutAWindowIsDroppedButStillLogged)
{
    // TearDown clears the window again after this, so clearing with no window held has to be
    // harmless.
    MainWindowHolder::ClearWindow();
    ReportInfo("nobody sees this", true, true);
    EXPECT_TRUE(Contains(Logged(), "INFO : nobody sees this\r\n"));
    EXPECT_EQ(window.Count(), 0u);
}

} // namespace
