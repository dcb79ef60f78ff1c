// File Duration through the real window and engine, with the window's clock
// set by the test and its timer pass run by hand: each file of a series
// covers its period, and a step of the wall clock during a run neither cuts
// nor lengthens it, while the names of the files keep the wall time.
#include "support/WindowFixture.h"

#include "common/Tools.h"

#include "KelvraDlgIds.h"
#include "common/FakeClock.h"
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

    std::vector<std::string> Files() const { return SeriesFilesIn(dir.path(), "rec"); }

    // After a split: the writer's next file has data and its answer came back.
    void WaitForFile(std::size_t count)
    {
        ASSERT_TRUE(Until([&] { return Files().size() == count && HasData(Files().back()); }, 30000)) << count;
        ASSERT_TRUE(Until([&] { return !Inside().splitPending; }, 30000)) << count;
    }

    testsupport::FakeClock clock;
};

struct SeriesCase {
    const char* name;
    int deletion;
    int maxFiles;
    int splits;        // periods ended by the test
    bool endsByItself; // the last of them ends the series
    std::size_t files; // files left
};

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

const SeriesCase kSeries[] = {
    {"NoDeletionNoMaximum", 1045, 0, 3, false, 4},
    {"NoDeletionMaximumThree", 1045, 3, 3, true, 3},
    {"DeletionByCount", 1044, 5, 3, false, 4},
};

} // namespace

class SeriesPeriodTest : public PeriodFixture, public testing::WithParamInterface<SeriesCase> {
protected:
    std::string PortSectionLines() const override
    {
        return "Record Mode=i:1038\nRecord Option (Single/Multi)=i:1042\nMax Time=i:2\nFile Deletion method=i:" +
               std::to_string(GetParam().deletion) +
               "\nMaximum Number of files=i:" + std::to_string(GetParam().maxFiles) +
               "\nFile index controlled by application=i:" + (GetParam().maxFiles != 0 ? "1" : "0") + "\n";
    }
};

TEST_P(SeriesPeriodTest, EachFileCoversItsPeriod)
{
    const SeriesCase& c = GetParam();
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
