// test-label: threads
// Reporting through the program's own logging thread and main window.
#include <gtest/gtest.h>

#include <string>

#include "engine/threads/LoggingThread.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ReportMessage.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "support/FakeClock.h"
#include "support/RecordingMainWindow.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::Utf16le;
using testsupport::WaitUntil;

namespace {

constexpr int kSync = WM_APP + 0x7F0;

class ReportTest : public ::testing::Test {
protected:
    // The program's singletons live for the whole process, so they are set
    // up once and left running (also across --gtest_repeat).
    static void SetUpTestSuite()
    {
        static testsupport::TempDir theDir;
        static testsupport::FakeClock theClock(1772600767); // 2026-03-04 05:06:07 UTC
        if (dir)
            return;
        dir = &theDir;
        clock = &theClock;
        SettingsStore& s = GetSettingsStore();
        s.SetRecordDirectory(dir->slash());
        s.SetLogDirIsRecordDir(true);
        s.SetLogFileName("KelvraLog.txt");
        CLoggingThread::GetInstance().SetClock(clock);
        // Reported before the logging thread runs: written once it runs.
        ReportInfo("before start", false, true);
        ASSERT_NE(CLoggingThread::GetInstance().Start(nullptr), nullptr);
    }
    void SetUp() override { MainWindowHolder::SetWindow(&window); }
    void TearDown() override { MainWindowHolder::ClearWindow(); }

    static std::u16string Logged()
    {
        CLoggingThread::GetInstance().SendToThread(kSync, 0, 0);
        const std::string bytes = ReadFile(dir->slash() + "KelvraLog.txt");
        std::u16string out;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8));
        return out;
    }
    static bool Contains(const std::u16string& haystack, const std::u16string& needle)
    {
        return haystack.find(needle) != std::u16string::npos;
    }

    static testsupport::TempDir* dir;
    static testsupport::FakeClock* clock;
    testsupport::RecordingMainWindow window;
};

testsupport::TempDir* ReportTest::dir = nullptr;
testsupport::FakeClock* ReportTest::clock = nullptr;

TEST_F(ReportTest, ReportsMadeBeforeTheThreadRanAreWritten)
{
    EXPECT_TRUE(WaitUntil([] { return Contains(Logged(), u"05:06:07 INFO : before start\r\n"); }));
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
    const std::u16string log = Logged();
    const auto posted = window.Posted();
    std::vector<std::string> shown;
    for (const auto& p : posted) {
        EXPECT_EQ(p.msg, WM_STATUS_TEXT);
        EXPECT_EQ(p.wParam, 0u);
        shown.push_back(p.text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"route bar", "route both"}));
    EXPECT_FALSE(Contains(log, u"route none"));
    EXPECT_TRUE(Contains(log, u"INFO : route log\r\n"));
    EXPECT_FALSE(Contains(log, u"route bar"));
    EXPECT_TRUE(Contains(log, u"INFO : route both\r\n"));
}

TEST_F(ReportTest, ShorthandsSetTheLevelAndWarningsAreAlwaysLogged)
{
    ReportWarning("warned quietly", false);
    ReportAlarm("alarmed", true, true);
    ReportInfo(TempString("info %d", 7), false, true);
    const std::u16string log = Logged();
    EXPECT_TRUE(Contains(log, u"WARN : warned quietly\r\n"));
    EXPECT_TRUE(Contains(log, u"ALAR : alarmed\r\n"));
    EXPECT_TRUE(Contains(log, u"INFO : info 7\r\n"));
    const auto posted = window.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "alarmed");
}

TEST_F(ReportTest, AMessageBoxFromAWorkerThreadIsAlsoLogged)
{
    MainWindowHolder::PostMessageBox("Not a correct expression!", "", MB_OK | MB_ICONERROR);
    MainWindowHolder::PostMessageBox("failed with error 28: No space left on device", "Error", MB_OK | MB_ICONERROR,
                                     false);
    const std::u16string log = Logged();
    EXPECT_TRUE(Contains(log, u"ALAR : Not a correct expression!\r\n"));
    EXPECT_FALSE(Contains(log, u"No space left"));
    EXPECT_EQ(window.Count(), 2u);
}

TEST_F(ReportTest, StatusTextWithoutAWindowIsDroppedButStillLogged)
{
    MainWindowHolder::ClearWindow();
    ReportInfo("nobody sees this", true, true);
    EXPECT_TRUE(Contains(Logged(), u"INFO : nobody sees this\r\n"));
    EXPECT_EQ(window.Count(), 0u);
}

} // namespace
