// Every check a recording start passes through the window: what it refuses
// or warns about, in which words, whether the window flashes, and whether
// the recording then starts.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;

// Declared ahead because StartCase's callback takes the fixture by reference, while the fixture
// itself has to follow FlashCounter, which it holds as a member.
class RecordStartFixture;

namespace {

using namespace testsupport;

// Keeps the count of each flash request, one entry per call, so a comparison with {3} checks both
// that there was one request and that it asked for three flashes.
class FlashCounter : public RecordedBoxes {
public:
    void FlashWindow(QWidget*, int count) override { flashes.push_back(count); }
    std::vector<int> flashes;
};

// One row: `arrange` changes the fixture once the window is up, and the other fields say what the
// start must then do. `text` is looked at only when `level` is set.
struct StartCase {
    const char* name;
    std::function<void(RecordStartFixture&)> arrange;
    bool started;
    std::optional<LogLevel> level; // the text's level; empty: nothing said
    const char* text;
    int flashes; // 0: no flash
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

} // namespace

class RecordStartFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Set after the base set-up, so that `flash` is the service in force when the test body
        // runs.
        ui::SetServices(&flash);
    }

public:
    // Public from here on because the `arrange` callbacks are not members of the fixture and could
    // not reach protected ones; the using-declaration opens Inside() for the same reason.
    SettingsStore& Store() { return GetSettingsStore(); }
    using WindowFixture::Inside;
    std::string Dir() const { return dir.path(); }
    void MultipleFiles(int deletion)
    {
        // 1039 is File Size and 1042 a series of files. The deletion is 1043 by age, 1044 by count
        // or 1045 for none; the hours or the file count that go with it are left to the caller.
        Store().SetRecordMode(1039);
        Store().SetRecordOption(1042);
        Store().SetDeletionMethod(deletion);
    }
    // A File Size no disk has room for.
    void HugeSingleFile()
    {
        Store().SetRecordMode(1039);
        Store().SetRecordOption(1041);
        // 2,000,000,000 MB is about two petabytes, yet still below 2,147,483,647, the largest
        // 32-bit int.
        Inside().maxSizeMb = 2000000000;
    }
    FlashCounter flash;
};

namespace {

// Expected from two different checks: the free space below the error level, and a File Size too
// large for the disk.
const char* const kShort = "Recording started although there is not sufficient disk space for the overall recording";

const StartCase kCases[] = {
    {"PlainStart", [](RecordStartFixture&) {}, true, std::nullopt, "", 0},
    {"TargetBeingReordered",
     [](RecordStartFixture& t) {
         // Both the flag and the file name are set, since a re-ordering refuses the start only
         // when it works on the target; the next row sets the flag with another name and must
         // start.
         t.Inside().reorderInProgress = true;
         t.Inside().reorderFile = t.Store().GetRecordFile();
     },
     false, LOG_ALARM, "Recording aborted because target file is being reordered. Wait or set another file name", 3},
    {"ReorderOfAnotherFile",
     [](RecordStartFixture& t) {
         t.Inside().reorderInProgress = true;
         t.Inside().reorderFile = t.Dir() + "/other";
     },
     true, std::nullopt, "", 0},
    {"DiskBelowErrorLevelCancels",
     [](RecordStartFixture& t) {
         // 10 MB free lies below the error level of 100 MB. The three rows with these numbers
         // differ only in the cancel and monitor switches: cancel refuses, the monitor alone
         // warns, and with both off nothing is said.
         t.Inside().freeDiskMb = 10;
         t.Inside().diskErrorMb = 100;
         t.Inside().cancelStartIfShort = true;
     },
     false, LOG_ALARM, "Recording cancelled due to insufficient disk space. Check your disk or Kelvra options", 0},
    {"DiskBelowErrorLevelWarns",
     [](RecordStartFixture& t) {
         t.Inside().freeDiskMb = 10;
         t.Inside().diskErrorMb = 100;
         t.Inside().cancelStartIfShort = false;
         t.Inside().diskMonitorEnabled = true;
     },
     true, LOG_WARN, kShort, 0},
    {"DiskMonitorAndCancelOff",
     [](RecordStartFixture& t) {
         t.Inside().freeDiskMb = 10;
         t.Inside().diskErrorMb = 100;
         t.Inside().cancelStartIfShort = false;
         t.Inside().diskMonitorEnabled = false;
     },
     true, std::nullopt, "", 0},
    {"NoSdiSignal",
     [](RecordStartFixture& t) {
         t.Store().SetSdiMode(true);
         t.Inside().sdiSignalValid = false;
     },
     false, LOG_ALARM, "Invalid input SDI signal. Recording aborted!", 3},
    {"EraseByAgeZeroHours",
     [](RecordStartFixture& t) {
         t.MultipleFiles(1043);
         t.Store().SetEraseAgeHours(0);
     },
     false, LOG_ALARM, "Value must be 1 or greater. Recording aborted!", 3},
    {"EraseByCountZeroFiles",
     [](RecordStartFixture& t) {
         // Zero files by count means no limit, so the start goes on although the text comes as an
         // alarm and the window flashes; zero hours in the row before refuses it.
         t.MultipleFiles(1044);
         t.Store().SetMaxFiles(0);
     },
     true, LOG_ALARM, "Multiple Value \"0\" is set of unlimited recording. must to monitor drive free space.", 3},
    {"SpaceShortCancels",
     [](RecordStartFixture& t) {
         t.HugeSingleFile();
         t.Inside().cancelStartIfShort = true;
     },
     false, LOG_ALARM, "Not enough disk space! Change your settings or Free some space", 3},
    {"SpaceShortWarns",
     [](RecordStartFixture& t) {
         t.HugeSingleFile();
         t.Inside().cancelStartIfShort = false;
     },
     true, LOG_WARN, kShort, 0},
    {"SpaceShortByCount",
     [](RecordStartFixture& t) {
         // 100,000 files of 100,000 MB make 10,000,000,000 MB for the whole series, a number that
         // no longer fits in 32 bits.
         t.MultipleFiles(1044);
         t.Store().SetMaxFiles(100000);
         t.Inside().maxSizeMb = 100000;
         t.Inside().cancelStartIfShort = true;
     },
     false, LOG_ALARM, "Not enough disk space! Change your settings or Free some space", 3},
    {"ManualNeedsNoSpace",
     [](RecordStartFixture& t) {
         t.HugeSingleFile();
         // Has to come after HugeSingleFile, which sets File Size mode. The huge size and the
         // cancel switch stay, so only the mode sets this row apart from SpaceShortCancels.
         t.Store().SetRecordMode(1040);
         t.Inside().cancelStartIfShort = true;
     },
     true, std::nullopt, "", 0},
};

} // namespace

class RecordStartCheckTest : public RecordStartFixture, public testing::WithParamInterface<StartCase> {};

TEST_P(RecordStartCheckTest, StartIsRefusedOrWarnedAsTheCheckSays)
{
    const StartCase& c = GetParam();
    CKelvraApp& app = GetKelvraApp();
    ASSERT_EQ(app.appState.load(), APP_READY);
    c.arrange(*this);
    // Drops what was reported during set-up, so that the count of one below belongs to this start
    // alone.
    reports.clear();

    EXPECT_EQ(dlg->StartRecording(), c.started);
    if (c.level) {
        EXPECT_EQ(Reported(*c.level, c.text), 1) << c.text;
        // A start goes on to show its state's text instead.
        if (!c.started) {
            EXPECT_EQ(StatusText().toStdString(), c.text);
        }
    } else {
        // Reports of other levels may still come from a plain start; only alarms and warnings
        // would mean that a check had spoken.
        for (const auto& [level, text] : reports)
            EXPECT_NE(level, LOG_ALARM) << text;
        for (const auto& [level, text] : reports)
            EXPECT_NE(level, LOG_WARN) << text;
    }
    if (c.flashes == 0)
        EXPECT_TRUE(flash.flashes.empty());
    else
        EXPECT_EQ(flash.flashes, std::vector<int>{c.flashes});

    // A refused start must leave no request behind that could begin a recording later. Nothing
    // runs, so there is nothing to stop.
    if (!c.started) {
        EXPECT_EQ(app.appState.load(), APP_READY);
        EXPECT_FALSE(Inside().recordRequested);
        return;
    }
    // The request is noted before StartRecording returns, but the recording state comes later and
    // has to be waited for. The run is then stopped so that the test ends with the window idle.
    EXPECT_TRUE(Inside().recordRequested);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
}

INSTANTIATE_TEST_SUITE_P(Checks, RecordStartCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

class RecordStartStateTest : public RecordStartFixture {};

TEST_F(RecordStartStateTest, ARefusedFieldTurnsRedAndTheSdiFlagFollows)
{
    MultipleFiles(1043);
    Store().SetEraseAgeHours(0);
    EXPECT_FALSE(dlg->StartRecording());
    EXPECT_EQ(Inside().controls.eraseHoursEdit->GetBkColor(), 0x0000FFu);
    // With no deletion the zero hours no longer refuse the start, which leaves the missing SDI
    // signal as the reason for the second refusal.
    Store().SetDeletionMethod(1045);
    Store().SetSdiMode(true);
    Inside().sdiSignalValid = false;
    EXPECT_FALSE(dlg->StartRecording());
    EXPECT_TRUE(GetKelvraApp().HasFlag(APP_FLAG_SDI_SIGNAL_INVALID));
}

// A target that cannot be written is refused once, naming the path and the
// reason; a folder in /proc, which also reports no free space, is not
// refused for the space.
TEST_F(RecordStartStateTest, ATargetThatCannotBeWrittenIsNamedWithItsReason)
{
    struct Case {
        const char* name;
        std::string file;
        bool applied;       // applied as the scheduler applies its target
        const char* reason; // nullptr: the system's, whichever it gives
    };
    const Case cases[] = {
        {"a folder that is not there", Dir() + "/missing/rec", false, "No such file or directory"},
        {"a file system that takes no files", "/proc/kelvra-rec", false, nullptr},
        {"the same applied first", "/proc/kelvra-rec", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window, so the reports and flashes of the case before would
        // otherwise be counted again.
        reports.clear();
        flash.flashes.clear();
        Store().SetRecordFile(c.file);
        if (c.applied)
            dlg->ApplyRecordFile();
        EXPECT_FALSE(dlg->StartRecording());
        const std::string shown = StatusText().toStdString();
        // For the second case the text has to begin with "Saving File/Directory is not valid, or
        // in use! (/proc/kelvra-rec: "; the system's reason and the closing bracket follow.
        const std::string start = "Saving File/Directory is not valid, or in use! (" + c.file + ": ";
        EXPECT_EQ(shown.rfind(start, 0), 0u) << shown;
        EXPECT_EQ(shown.back(), ')') << shown;
        if (c.reason) {
            EXPECT_EQ(shown, start + c.reason + ")");
        }
        EXPECT_EQ(Reported(LOG_ALARM, shown), 1);
        // A missing amount of free space must not be mistaken for a full disk, so the space text
        // may not appear at any level.
        for (const auto& [level, text] : reports)
            EXPECT_EQ(text.find("insufficient disk space"), std::string::npos) << text;
        EXPECT_EQ(flash.flashes, std::vector<int>{3});
        EXPECT_EQ(Inside().controls.recordFileEdit->GetBkColor(), 0x0000FFu);
        EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
    }
}

TEST_F(RecordStartStateTest, AnExistingFileAtTheTargetIsLeftAsItWas)
{
    const std::string target = Store().GetRecordFile();
    {
        // The inner block closes the stream, so the text is on disk before the start looks at the
        // target.
        std::ofstream out(target);
        out << "keep me";
    }
    Store().SetRecordMode(1040);
    EXPECT_TRUE(dlg->StartRecording());
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 30000));
    // Read while the recording still runs: a start that had truncated or overwritten the target
    // would show here as a different first line.
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 30000));
}

TEST_F(RecordStartStateTest, WhileRecordingAStartRestartsTheFilePeriodAndWhileStoppingItIsRefused)
{
    CKelvraApp& app = GetKelvraApp();
    Store().SetRecordMode(1040);
    ASSERT_TRUE(dlg->StartRecording());
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }, 30000));
    // A start time of 1 and both flags set stand for a period that has run out. The second start
    // must replace the time with a later one and clear the flags without leaving the recording
    // state.
    Inside().fileStartTime = 1;
    Inside().periodElapsed = Inside().splitPending = true;
    EXPECT_TRUE(dlg->StartRecording());
    EXPECT_EQ(app.appState.load(), APP_RECORDING);
    EXPECT_GT(Inside().fileStartTime, 1);
    EXPECT_FALSE(Inside().periodElapsed);
    EXPECT_FALSE(Inside().splitPending);

    dlg->RouteCommand(IDC_STOP);
    // Checked without waiting, because the next start has to arrive while the stop is still under
    // way.
    ASSERT_EQ(app.appState.load(), APP_STOPPING);
    flash.flashes.clear();
    EXPECT_FALSE(dlg->StartRecording());
    EXPECT_EQ(flash.flashes, std::vector<int>{3});
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));

    dlg->SetState(APP_UNUSABLE);
    EXPECT_FALSE(dlg->StartRecording());
    EXPECT_EQ(app.appState.load(), APP_UNUSABLE);
}

TEST_F(RecordStartStateTest, TheDetailedReportFileLogsTheSettingsAtTheStart)
{
    const char* home = std::getenv("HOME");
    // Copied into a string because the setenv call that follows may invalidate the pointer getenv
    // returned.
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", Dir().c_str(), 1);
    Store().SetRecordMode(1040);
    // This file name alone switches the detailed report on. HOME points to the test's folder only
    // during the start and is put back before the ASSERT, so a failure cannot leave it changed.
    Store().SetRecordFile(Dir() + "/TW_DetailedReport");
    reports.clear();
    const bool started = dlg->StartRecording();
    ::setenv("HOME", savedHome.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_TRUE(Store().GetDetailedReport());
    bool logged = false;
    for (const auto& [level, text] : reports)
        logged = logged || (level == LOG_INFO && text.rfind("Registry setting detailed info <START>:\n", 0) == 0);
    EXPECT_TRUE(logged);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 30000));

    // Any other file: no report.
    Store().SetRecordFile(Dir() + "/rec");
    // Without this the INFO report of the first run would still be in the list and fail the check
    // below.
    reports.clear();
    ASSERT_TRUE(dlg->StartRecording());
    EXPECT_FALSE(Store().GetDetailedReport());
    for (const auto& [level, text] : reports)
        EXPECT_NE(level, LOG_INFO) << text;
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 30000));
}
