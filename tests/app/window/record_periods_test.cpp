// File Duration through the real window and engine, with the window's clock
// set by the test and its timer pass run by hand: each file of a series
// covers its period, and a step of the wall clock during a run neither cuts
// nor lengthens it, while the names of the files keep the wall time.
#include "support/WindowFixture.h"

#include "common/Tools.h"

#include "KelvraDlgIds.h"
#include "common/FakeClock.h"
#include "common/Files.h"
#include "core/KelvraApp.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/profile/ProfileSection.h"
#include "os/Clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

constexpr std::int64_t kStart = 1'797'595'200; // 2026-12-18 12:00:00 UTC, a Friday

AppState State() { return GetKelvraApp().appState.load(); }

bool HasData(const std::string& file)
{
    std::error_code ec;
    return fs::file_size(file, ec) >= (64u << 10) && !ec;
}

// The "_%Y%m%d_%H%M%S_" a series file of wall time t carries, as the writer
// names it.
std::string Stamp(std::int64_t t)
{
    std::tm local{};
    EXPECT_TRUE(os::GetSystemClock().ToLocal(t, local));
    char text[32];
    std::strftime(text, sizeof text, "_%Y%m%d_%H%M%S_", &local);
    return text;
}

class PeriodFixture : public WindowFixture {
protected:
    PeriodFixture()
    {
        clock.Set(kStart);
        windowClock = &clock;
    }

    // The series' files, but a file of someone else's at one of its names.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files = SeriesFilesIn(dir.path(), "rec");
        std::erase(files, foreign);
        return files;
    }

    // After a split: the writer's next file has data and its answer came back.
    void WaitForFile(std::size_t count)
    {
        ASSERT_TRUE(Until([&] { return Files().size() == count && HasData(Files().back()); }, 30000)) << count;
        ASSERT_TRUE(Until([&] { return !Inside().splitPending; }, 30000)) << count;
    }

    testsupport::FakeClock clock;
    std::string foreign;
};

struct SeriesCase {
    const char* name;
    int deletion;
    int maxFiles;
    int splits;                        // periods ended by the test
    bool endsByItself;                 // the last of them ends the series
    std::size_t files;                 // files recorded
    const char* storedIndex = nullptr; // the profile's index value ("i:1", "s:abc"); none when null
    bool secondNameTaken = false;      // a file has the name of the series' second file
};

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

const SeriesCase kSeries[] = {
    {"NoDeletionNoMaximum", 1045, 0, 3, false, 4, "i:0"},
    {"NoDeletionMaximumThree", 1045, 3, 3, true, 3, "i:1"},
    {"DeletionByCount", 1044, 5, 3, false, 4, "i:1"},
    // A first run (nothing stored yet) has as many files as the maximum.
    {"NoDeletionMaximumThreeFirstRun", 1045, 3, 3, true, 3},
    {"NoDeletionMaximumThreeStoredZero", 1045, 3, 3, true, 3, "i:0"},
    {"NoDeletionMaximumThreeStoredText", 1045, 3, 3, true, 3, "s:abc"},
    // The series passes over the taken name and still has its three files
    // of a whole period each.
    {"NoDeletionMaximumThreeANameTaken", 1045, 3, 3, true, 3, "i:1", true},
};

} // namespace

class SeriesPeriodTest : public PeriodFixture, public testing::WithParamInterface<SeriesCase> {
protected:
    std::string PortSectionLines() const override
    {
        const SeriesCase& c = GetParam();
        return "Record Mode=i:1038\nRecord Option (Single/Multi)=i:1042\nMax Time=i:2\nFile Deletion method=i:" +
               std::to_string(c.deletion) + "\nMaximum Number of files=i:" + std::to_string(c.maxFiles) + "\n" +
               (c.storedIndex ? "File index controlled by application=" + std::string(c.storedIndex) + "\n" : "");
    }
    // The file at the second file's name, as the series names it: the end
    // of the first period and index 2.
    std::string TakenName() const { return dir.file("rec" + Stamp(kStart + 2) + "00002.ts"); }
};

TEST_P(SeriesPeriodTest, EachFileCoversItsPeriod)
{
    const SeriesCase& c = GetParam();
    if (c.secondNameTaken) {
        foreign = TakenName();
        testsupport::WriteFile(foreign, "someone's");
    }
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    WaitForFile(1);
    for (int k = 1; k <= c.splits; ++k) {
        SCOPED_TRACE(k);
        // Within the period no pass splits.
        clock.Elapse(1);
        dlg->OnTimer(1);
        EXPECT_FALSE(Inside().splitPending);
        clock.Elapse(1);
        dlg->OnTimer(1);
        if (c.endsByItself && k == c.splits) {
            ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));
            break;
        }
        EXPECT_TRUE(Inside().splitPending);
        WaitForFile(static_cast<std::size_t>(k) + 1);
        // The new file's period has only begun: the passes that follow at
        // the same time leave it alone.
        for (int pass = 0; pass < 3; ++pass) {
            dlg->OnTimer(1);
            EXPECT_FALSE(Inside().splitPending) << "pass " << pass;
        }
    }
    if (State() != APP_READY) {
        dlg->RouteCommand(IDC_STOP);
        ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));
    }
    ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));
    const std::vector<std::string> files = Files();
    EXPECT_EQ(files.size(), c.files) << testing::PrintToString(files);
    if (c.secondNameTaken) {
        EXPECT_EQ(testsupport::ReadFile(foreign), "someone's");
    }
    for (const std::string& f : files) {
        const std::string report = VerifyReport(f);
        EXPECT_TRUE(ReportsIntact(report)) << f << "\n" << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, SeriesPeriodTest, testing::ValuesIn(kSeries),
                         [](const testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

namespace {

struct StepCase {
    const char* name;
    std::int64_t step; // of the wall clock, 3 s into a run of 10 s
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

const StepCase kSteps[] = {
    {"BackAnHourAndThreeSeconds", -3603},
    {"ForwardAnHour", 3600},
};

} // namespace

// A one-shot schedule of 10 s from 12:00:00 into one file.
class ScheduledStopTest : public PeriodFixture, public testing::WithParamInterface<StepCase> {
protected:
    std::string Target() const { return dir.file("sched"); }
    std::string PortSectionLines() const override
    {
        return "[" + PortKey() + "\\Schedule Data]\n1=s:1|1148|2026|12|18|12|0|0|10|12|0|10|0|0|" + Target() + "|0\n";
    }
};

TEST_P(ScheduledStopTest, TheRunLastsItsLengthWhateverTheWallClockDoes)
{
    clock.Set(kStart - 60);
    dlg->RouteCommand(IDC_SCHEDULE);
    ASSERT_TRUE(Inside().scheduleMode);
    clock.Set(kStart);
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    const std::string file = Target() + "_20261218_120000.ts";
    ASSERT_TRUE(Until([&] { return HasData(file); }, 30000));

    clock.Elapse(3);
    clock.Advance(GetParam().step);
    dlg->OnTimer(1);
    EXPECT_EQ(State(), APP_RECORDING);
    EXPECT_EQ(Inside().fileRunTimeText, QStringLiteral("00:00:03"));
    EXPECT_EQ(Inside().controls.fileRunTimeDisplay->GetWindowText(), QStringLiteral("00:00:03"));

    clock.Elapse(6);
    dlg->OnTimer(1);
    EXPECT_EQ(State(), APP_RECORDING);
    EXPECT_EQ(Inside().taskRunTimeText, QStringLiteral("00:00:09"));

    clock.Elapse(1);
    ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));
    ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(1).back(), '0');
    const std::string report = VerifyReport(file);
    EXPECT_TRUE(ReportsIntact(report)) << report;
}

INSTANTIATE_TEST_SUITE_P(WallClockSteps, ScheduledStopTest, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

class DurationSeriesStepTest : public PeriodFixture {
protected:
    std::string PortSectionLines() const override
    {
        return "Record Mode=i:1038\nRecord Option (Single/Multi)=i:1042\nMax Time=i:3\n";
    }
};

TEST_F(DurationSeriesStepTest, AStepBackNeitherHoldsTheFileOpenNorRenamesTheSeries)
{
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    WaitForFile(1);
    clock.Elapse(1);
    clock.Advance(-3600);
    dlg->OnTimer(1);
    EXPECT_FALSE(Inside().splitPending);
    clock.Elapse(2);
    dlg->OnTimer(1);
    EXPECT_TRUE(Inside().splitPending);
    WaitForFile(2);
    // The new file is named by the wall time at its start.
    EXPECT_NE(Files().back().find(Stamp(kStart + 3 - 3600)), std::string::npos) << Files().back();
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));
}
