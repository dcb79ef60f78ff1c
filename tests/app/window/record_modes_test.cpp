// Recording through the window in each record mode and option: Record, a
// short run, Stop, then the files as the recorder left them. A series is
// checked file by file and as one stream put together in index order, so a
// packet lost or written twice at a split shows.
#include "support/WindowFixture.h"

#include "common/Tools.h"

#include "engine/recording/FileManagementThread.h"
#include "engine/recording/WorkerThread.h"

#include "KelvraDlgIds.h"
#include "common/ChildProcess.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

struct RecordCase {
    const char* name;
    int mode;
    int option;
    int deletion;
    int maxFiles;
    int eraseHours;
    // Files the series reaches before Stop (0: one file, stopped by size).
    int filesBeforeStop;
    // How many files are left at most; 0 for a single file.
    int filesLeftAtMost;
    bool stopsByItself;
    bool loopFile;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

const RecordCase kCases[] = {
    {"SizeMultipleNoDeletion", 1039, 1042, 1045, 10, 0, 4, 10, false, false},
    {"SizeMultipleByCount", 1039, 1042, 1044, 2, 0, 5, 3, false, false},
    {"SizeMultipleByAge", 1039, 1042, 1043, 0, 1, 3, 100, false, false},
    {"DurationMultipleNoDeletion", 1038, 1042, 1045, 10, 0, 3, 10, false, false},
    {"DurationMultipleByCount", 1038, 1042, 1044, 2, 0, 4, 3, false, false},
    {"DurationMultipleByAge", 1038, 1042, 1043, 0, 1, 3, 100, false, false},
    {"DurationSingleStopsAfterOnePeriod", 1038, 1041, 1045, 0, 0, 0, 0, true, false},
    {"ManualSingle", 1040, 1041, 1045, 0, 0, 0, 0, false, false},
    {"SizeSingle", 1039, 1041, 1045, 0, 0, 0, 0, false, false},
    {"DurationSingleLoop", 1038, 1041, 1045, 0, 0, 0, 0, false, true},
    {"SizeSingleLoop", 1039, 1041, 1045, 0, 0, 0, 0, false, true},
};

} // namespace

class RecordModesTest : public WindowFixture, public testing::WithParamInterface<RecordCase> {
protected:
    std::string PortSectionLines() const override
    {
        const RecordCase& c = GetParam();
        return "Record Mode=i:" + std::to_string(c.mode) +
               "\nRecord Option (Single/Multi)=i:" + std::to_string(c.option) +
               "\nFile Deletion method=i:" + std::to_string(c.deletion) +
               "\nMaximum Number of files=i:" + std::to_string(c.maxFiles) +
               "\nOld Files deletion condition (in hours)=i:" + std::to_string(c.eraseHours) +
               "\nMax Size=i:1\nMax Time=i:1\nLoop File activated=i:" + std::to_string(c.loopFile ? 1 : 0) + "\n";
    }

    // The series files in index order.
    std::vector<std::string> SeriesFiles() const { return testsupport::SeriesFilesIn(dir.path(), "rec"); }

    int HighestIndex() const
    {
        const auto files = SeriesFiles();
        return files.empty() ? 0 : std::stoi(files.back().substr(files.back().size() - 8, 5));
    }
};

TEST_P(RecordModesTest, RecordRunStopLeavesTheFilesOfTheRule)
{
    const RecordCase& c = GetParam();
    CKelvraApp& app = GetKelvraApp();
    ASSERT_EQ(GetSettingsStore().GetRecordMode(), c.mode);
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));

    const std::string single = RecordFile() + ".ts";
    if (c.stopsByItself) {
        // One File Duration, then the window stops the run itself.
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    } else {
        if (c.loopFile && c.mode == 1039) {
            // Past the second wrap of the 1 MB loop file.
            ASSERT_TRUE(Until([&] { return CWorkerThread::GetInstance().BytesRead() > 3u << 20; }, 30000));
        } else if (c.loopFile) {
            // Past the first wrap of the loop file.
            ASSERT_TRUE(Until([&] { return Inside().periodElapsed; }, 30000));
            ASSERT_TRUE(Until([&] { return !Inside().splitPending; }, 30000));
        } else if (c.filesBeforeStop > 0) {
            ASSERT_TRUE(Until([&] { return HighestIndex() >= c.filesBeforeStop; }, 30000));
        } else {
            ASSERT_TRUE(Until([&] { return fs::exists(single) && fs::file_size(single) > (512u << 10); }, 30000));
        }
        dlg->RouteCommand(IDC_STOP);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    }

    // The stop has handed the file manager its work (a wrapped loop file's
    // re-ordering, deletions); the files are looked at once it is done.
    ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));

    if (c.filesLeftAtMost == 0) {
        ASSERT_TRUE(fs::exists(single));
        EXPECT_TRUE(SeriesFiles().empty());
        if (c.mode == 1039) {
            EXPECT_LT(fs::file_size(single), (1u << 20) + 188);
        }
        const std::string report = testsupport::VerifyReport(single);
        EXPECT_TRUE(testsupport::ReportsIntact(report)) << report;
        return;
    }

    const std::vector<std::string> files = SeriesFiles();
    ASSERT_GE(files.size(), 2u);
    EXPECT_LE(files.size(), static_cast<std::size_t>(c.filesLeftAtMost));
    EXPECT_FALSE(fs::exists(single));
    // The files left follow one another without a hole in the indexes.
    const int first = std::stoi(files.front().substr(files.front().size() - 8, 5));
    EXPECT_EQ(HighestIndex() - first + 1, static_cast<int>(files.size()));
    const std::string joined = dir.file("joined.ts");
    {
        std::ofstream out(joined, std::ios::binary);
        for (const std::string& f : files) {
            // A full file ends at the first packet end at or past the limit.
            if (c.mode == 1039 && f != files.back()) {
                const auto limit = static_cast<std::uintmax_t>(GetSettingsStore().GetMaxFileSizeBytes());
                EXPECT_EQ(fs::file_size(f) % 188, 0u) << f;
                EXPECT_GE(fs::file_size(f), limit) << f;
                EXPECT_LT(fs::file_size(f), limit + 188) << f;
            }
            std::ifstream in(f, std::ios::binary);
            out << in.rdbuf();
        }
    }
    for (const std::string& f : files) {
        // Stop may come right after a split, before the new file got data.
        if (f == files.back() && fs::file_size(f) == 0)
            continue;
        const std::string report = testsupport::VerifyReport(f);
        EXPECT_NE(report.find("result: intact"), std::string::npos) << f << "\n" << report;
    }
    const std::string report = testsupport::VerifyReport(joined);
    EXPECT_TRUE(testsupport::ReportsIntact(report)) << report;
}

INSTANTIATE_TEST_SUITE_P(Rules, RecordModesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });
