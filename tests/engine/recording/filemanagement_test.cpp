// test-label: threads
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/RecordFileNames.h"

#include "common/WaitUntil.h"
#include "engine/threads/LoggingThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "os/FreeDiskSpace.h"
#include "common/FakeClock.h"
#include "common/FileSizeLimit.h"
#include "common/PlantedLinks.h"
#include "support/RecordingMainWindow.h"
#include "support/TestSupport.h"
#include "support/FileManagementFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace testsupport;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testsupport::RecordingMainWindow;
using testsupport::RecordingWorker;
using testsupport::ScopedMainWindow;
using testsupport::TempDir;

void WriteBytes(const std::string& path, const Bytes& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

std::string SeriesName(const std::string& base, std::int64_t t, int index, const char* ext = ".ts")
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "_%04d%02d%02d_%02d%02d%02d_%05d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, index);
    return base + buf + ext;
}

std::set<std::string> Names(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// 2024-06-12 12:00:00 UTC: far from any daylight-saving change.
constexpr std::int64_t kNow = 1718193600;

class FileManagementTest : public testing::Test {
protected:
    void SetUp() override
    {
        SettingsStore& s = GetSettingsStore();
        s.SetResetIndexAtRestart(false);
        s.SetDetailedReport(false);
        s.SetEraseOnlyOwnFiles(false);
        s.SetMaxFiles(10);
        s.SetEraseAgeHours(24);
        s.SetDeletionMethod(DELETION_BY_COUNT);
        s.SetRecordDirectory(dir.slash());
        s.SetBaseFileName("news");
    }

    // A file of the series with index g, named a minute apart per index.
    std::string MakeSeriesFile(int g, std::int64_t t, std::size_t length = 10, const std::string& base = "news")
    {
        const std::string name = SeriesName(base, t, g);
        WriteBytes(dir.slash() + name, Bytes(length, 0x47));
        return name;
    }

    EraseOldFilesJob Job(int index, const std::string& current = "")
    {
        EraseOldFilesJob job;
        job.recordDirectory = dir.slash();
        job.baseName = "news";
        job.currentFile = current.empty() ? "" : dir.slash() + current;
        job.fileIndex = index;
        return job;
    }

    TempDir dir;
    ScopedMemoryProfile profile;
    testsupport::FakeClock clock{kNow, static_cast<std::uint64_t>(kNow) * 1000};
    CFileManagementThread fm{{nullptr, &clock, {}}};
};

struct NameCase {
    const char* name;
    bool parsed;
    int index;
};

TEST(SeriesFileName, OnlyTheSeriesOwnNamesWithPossibleTimesAreParsed)
{
    const std::vector<NameCase> cases = {
        {"news_20240101_000000_00001.ts", true, 1},
        {"news_20241231_235959_99999.sdi", true, 99999},
        {"news_20240101_000000_00007", true, 7},           // no extension
        {"news_19690101_000000_00001.ts", false, 0},       // before 1970
        {"news_20241301_000000_00001.ts", false, 0},       // month 13
        {"news_20240100_000000_00001.ts", false, 0},       // day 0
        {"news_20240101_240000_00001.ts", false, 0},       // hour 24
        {"news_20240101_006000_00001.ts", false, 0},       // minute 60
        {"news_extra_20240101_000000_00001.ts", false, 0}, // another base name
        {"News_20240101_000000_00001.ts", false, 0},       // letter case
        {"news_x.ts", false, 0},
        {"news_2024+101_000000_00001.ts", false, 0},
        {"news_20240101_000000_0001.ts", false, 0},
        {"news_20240101_000000_00001.ts.bak", false, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t t = 0;
        std::int32_t g = 0;
        EXPECT_EQ(ParseSeriesFileName(c.name, "news", &t, &g), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(g, c.index);
        }
    }
    std::int64_t t = 0;
    std::int32_t g = 0;
    ASSERT_TRUE(ParseSeriesFileName(SeriesName("my_news", kNow, 3), "my_news", &t, &g));
    EXPECT_EQ(t, kNow);
    EXPECT_EQ(g, 3);
}

struct CountCase {
    int current;
    int maxFiles;
    std::vector<int> present;
    std::vector<int> deleted;
};

TEST_F(FileManagementTest, DeletionByCountKeepsTheLastFilesAlsoAcrossTheIndexWrap)
{
    const std::vector<CountCase> cases = {
        {12, 10, {1, 2, 3, 11, 12}, {1}},
        {5, 10, {6, 50000, 99992, 99993, 99994, 99999, 1, 4, 5}, {6, 50000, 99992, 99993}},
        {3, 0, {1, 2, 3}, {1, 2}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current << " max " << c.maxFiles);
        fs::remove_all(dir.slash());
        fs::create_directory(dir.slash());
        GetSettingsStore().SetMaxFiles(c.maxFiles);
        std::map<int, std::string> names;
        for (std::size_t k = 0; k < c.present.size(); ++k)
            names[c.present[k]] = MakeSeriesFile(c.present[k], kNow - 3600 + static_cast<std::int64_t>(k) * 60);
        const EraseOldFilesJob job = Job(c.current, names[c.current]);
        EXPECT_EQ(fm.EraseOldFiles(&job), 0);
        std::set<std::string> expected;
        for (const auto& [g, name] : names)
            if (std::find(c.deleted.begin(), c.deleted.end(), g) == c.deleted.end())
                expected.insert(name);
        EXPECT_EQ(Names(dir.slash()), expected);
    }
}

TEST_F(FileManagementTest, ALateDeletionByCountKeepsTheFilesOpenedSinceItsJob)
{
    // The job for index 5 runs only after the writer has gone on to index 8.
    GetSettingsStore().SetMaxFiles(3);
    std::map<int, std::string> names;
    for (int g = 1; g <= 8; ++g)
        names[g] = MakeSeriesFile(g, kNow - 600 + g * 10);
    const EraseOldFilesJob job = Job(5, names[5]);
    EXPECT_EQ(fm.EraseOldFiles(&job), 0);
    EXPECT_EQ(Names(dir.slash()),
              (std::set<std::string>{names[2], names[3], names[4], names[5], names[6], names[7], names[8]}));
}

TEST_F(FileManagementTest, DeletionByAgeAtTheLimit)
{
    GetSettingsStore().SetDeletionMethod(DELETION_BY_AGE);
    const std::int64_t limit = kNow - 24 * 3600;
    const std::string older = MakeSeriesFile(3, limit - 60);
    const std::string newer = MakeSeriesFile(4, limit + 60);
    const std::string current = MakeSeriesFile(5, kNow);
    const EraseOldFilesJob job = Job(5, current);
    fm.EraseOldFiles(&job);
    EXPECT_EQ(Names(dir.slash()), (std::set<std::string>{newer, current}));
}

TEST_F(FileManagementTest, FilesOfOtherNamesDirectoriesAndTheCurrentFileAreLeftAlone)
{
    SettingsStore& s = GetSettingsStore();
    s.SetDeletionMethod(DELETION_BY_AGE);
    s.SetEraseAgeHours(0); // everything of the series is old, also the file being written
    const std::int64_t old = kNow - 3600;
    const std::set<std::string> alone = {"news_19690101_000000_00001.ts",
                                         "news_extra_" + SeriesName("", old, 1).substr(1), SeriesName("News", old, 1),
                                         SeriesName("other", old, 1), "news_x.ts"};
    for (const std::string& name : alone)
        WriteBytes(dir.slash() + name, Bytes(5, 0));
    fs::create_directory(dir.slash() + SeriesName("news", old, 2));
    // The writer has the current file open under a name that counts as old.
    const std::string current = MakeSeriesFile(9, old);
    const std::string doomed = MakeSeriesFile(8, old);
    const EraseOldFilesJob job = Job(9, current);
    fm.EraseOldFiles(&job);
    std::set<std::string> expected = alone;
    expected.insert(SeriesName("news", old, 2));
    expected.insert(current);
    EXPECT_EQ(Names(dir.slash()), expected);
    EXPECT_FALSE(fs::exists(dir.slash() + doomed));
}

// A recording that starts at index 13 (the index is not reset between runs)
// must not delete an earlier recording's files when only own files may go.
TEST_F(FileManagementTest, OnlyOwnFilesProtectsEarlierRecordingsWhateverTheStartIndex)
{
    SettingsStore& s = GetSettingsStore();
    s.SetEraseOnlyOwnFiles(true);
    s.SetMaxFiles(2);
    const std::int64_t start = kNow - 600;
    const std::string earlier = MakeSeriesFile(3, start - 7200);
    const std::string own13 = MakeSeriesFile(13, start);
    const std::string own14 = MakeSeriesFile(14, start + 60);
    const std::string own15 = MakeSeriesFile(15, start + 120);
    const std::string current = MakeSeriesFile(16, start + 180);
    fm.SetRecordStartTime(start);
    const EraseOldFilesJob job = Job(16, current);
    fm.EraseOldFiles(&job);
    EXPECT_EQ(Names(dir.slash()), (std::set<std::string>{earlier, own14, own15, current}));
}

TEST_F(FileManagementTest, WithoutAJobTheSeriesAndIndexComeFromSettingsAndProfile)
{
    ProfileSection::WriteInt("File index controlled by application", 12);
    GetSettingsStore().SetFileIndex(3);
    const std::string first = MakeSeriesFile(1, kNow - 3600);
    const std::string second = MakeSeriesFile(2, kNow - 3000);
    fm.EraseOldFiles(nullptr);
    EXPECT_EQ(GetSettingsStore().GetFileIndex(), 12);
    EXPECT_EQ(Names(dir.slash()), (std::set<std::string>{second}));

    // Without the writer's account the file being written is known by its index.
    GetSettingsStore().SetDeletionMethod(DELETION_BY_AGE);
    GetSettingsStore().SetEraseAgeHours(0);
    const std::string current = MakeSeriesFile(12, kNow - 60);
    fm.EraseOldFiles(nullptr);
    EXPECT_EQ(Names(dir.slash()), (std::set<std::string>{current}));
}

TEST_F(FileManagementTest, ThreadDeletesOnPostAndTellsTheWorkerEachLength)
{
    RecordingWorker worker;
    ASSERT_EQ(fm.Start(&worker), &fm);
    EXPECT_EQ(fm.Start(&worker), nullptr); // a second start is refused
    MakeSeriesFile(1, kNow - 3600, 1000);
    MakeSeriesFile(2, kNow - 3000, 2000);
    MakeSeriesFile(3, kNow - 2400, 3000);
    GetSettingsStore().SetMaxFiles(1);
    ASSERT_TRUE(fm.PostEraseOldFiles(Job(3)));
    // A second pass after it: when it has run, the first one has too.
    ASSERT_TRUE(fm.PostEraseOldFiles(Job(3)));
    testsupport::WaitUntil([&] { return fm.QueuedCount() == 0; }, std::chrono::seconds(30));
    fm.Stop();
    EXPECT_EQ(worker.Lengths(), (std::vector<std::uint64_t>{1000}));
    EXPECT_EQ(Names(dir.slash()).size(), 2u);
}

TEST_F(FileManagementTest, StoreFileIndexRestartsTheIndex)
{
    SettingsStore& s = GetSettingsStore();
    for (int maxFiles : {10, 0}) {
        s.SetMaxFiles(maxFiles);
        s.SetFileIndex(77);
        EXPECT_TRUE(fm.StoreFileIndex());
        EXPECT_EQ(s.GetFileIndex(), maxFiles ? 1 : 0);
        EXPECT_EQ(ProfileSection::ReadInt("File index controlled by application"), maxFiles ? 1 : 0);
    }
}

// ---- Loop file re-ordering ------------------------------------------------

// A transport stream of numbered packets.
Bytes TsStream(std::size_t bytes, int unit)
{
    Bytes s(bytes);
    for (std::size_t k = 0; k < bytes; ++k) {
        const std::size_t packet = k / unit, pos = k % unit;
        s[k] = pos == 0 ? 0x47 : static_cast<std::uint8_t>((packet * 7 + pos) & 0xFF);
        if (s[k] == 0x47 && pos != 0)
            s[k] = 0x46;
    }
    return s;
}

// What the writer leaves: the stream written from start, wrapped back to
// start after wrapLength bytes, and stopped endLength bytes into the new lap.
Bytes LoopFile(const Bytes& header, const Bytes& stream, std::size_t wrapLength, std::size_t endLength)
{
    Bytes file = header;
    file.insert(file.end(), stream.begin(), stream.begin() + wrapLength);
    if (file.size() < header.size() + endLength)
        file.resize(header.size() + endLength);
    std::copy(stream.begin() + wrapLength, stream.begin() + wrapLength + endLength, file.begin() + header.size());
    return file;
}

struct ReorderCase {
    int unit;
    std::size_t wrap; // bytes of the first lap
    std::size_t end;  // bytes of the newest lap
};

TEST_F(FileManagementTest, ReorderedTransportStreamStartsAtAPacketAndIsInTimeOrder)
{
    const std::vector<ReorderCase> cases = {
        {188, 188 * 200, 188 * 50},       // laps on packet boundaries
        {188, 188 * 200, 188 * 50 + 100}, // the end falls 100 bytes into a packet
        {204, 204 * 300 + 17, 204 * 120 + 3},
        {188, 188 * 200, 188 * 197 + 50},  // older part shorter than the sync probe
        {188, 188 * 200, 188 * 199 + 150}, // older part shorter than a packet: nothing to keep of it
        {188, 188 * 100, 188 * 150},       // the newest lap ran past the older one
    };
    for (const ReorderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.wrap << " " << c.end);
        const Bytes stream = TsStream(c.wrap + c.end, c.unit);
        const std::string path = dir.slash() + "loop.ts";
        WriteBytes(path, LoopFile({}, stream, c.wrap, c.end));
        const LoopReorderJob job{path, LoopFileKind::Other, 0, c.wrap, c.end};
        ASSERT_EQ(fm.ReorderLoopFile(job), 0);
        // The older part begins at the first packet start behind the end offset.
        std::size_t from = c.end < c.wrap ? (c.end + c.unit - 1) / c.unit * c.unit : c.wrap;
        if (c.end < c.wrap && from >= c.wrap)
            from = c.wrap;
        const Bytes expected(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end());
        EXPECT_EQ(ReadBytes(path), expected);
        EXPECT_FALSE(fs::exists(path + ".temp"));
        if (c.end + 1020 <= c.wrap) {
            EXPECT_EQ(fm.GetPacketSize(), c.unit);
        }
    }
}

TEST_F(FileManagementTest, ReorderedSdiFileKeepsItsHeader)
{
    const Bytes header(54, 0xAB);
    Bytes stream(1000000);
    for (std::size_t k = 0; k < stream.size(); ++k)
        stream[k] = static_cast<std::uint8_t>(k * 131 + k / 251);
    const std::size_t wrap = 700000, end = 300000;
    const std::string path = dir.slash() + "loop.sdi";
    WriteBytes(path, LoopFile(header, stream, wrap, end));
    const LoopReorderJob job{path, LoopFileKind::Sdi, header.size(), header.size() + wrap, header.size() + end};
    ASSERT_EQ(fm.ReorderLoopFile(job), 0);
    Bytes expected = header;
    expected.insert(expected.end(), stream.begin() + end, stream.end());
    EXPECT_EQ(ReadBytes(path), expected);
}

// The job names the file; settings changed since (another record file,
// another input kind) do not matter. A large file also reports progress.
TEST_F(FileManagementTest, ThreadReordersTheFileOfTheJobAndReportsToTheDialog)
{
    RecordingMainWindow window;
    ScopedMainWindow installed(window);
    RecordingWorker worker;
    SettingsStore& s = GetSettingsStore();
    s.SetBaseFileName("other");
    s.SetSdiMode(true);
    const Bytes otherData(5000, 0x11);
    WriteBytes(dir.slash() + "other.sdi", otherData);

    const std::size_t wrap = 188 * 150000, end = 188 * 50000 + 100; // older part 18 MiB, newest 9 MiB
    const Bytes stream = TsStream(wrap + end, 188);
    const std::string path = dir.slash() + "loop.ts";
    WriteBytes(path, LoopFile({}, stream, wrap, end));
    ASSERT_EQ(fm.Start(&worker), &fm);
    ASSERT_TRUE(fm.PostReorderLoopFile({path, LoopFileKind::Other, 0, wrap, end}));
    ASSERT_TRUE(window.WaitFor(WM_REORDER_DONE));
    fm.Stop();

    const std::size_t from = (end + 187) / 188 * 188;
    EXPECT_EQ(ReadBytes(path), Bytes(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end()));
    EXPECT_EQ(ReadBytes(dir.slash() + "other.sdi"), otherData);

    std::vector<int> ids;
    std::vector<std::uint64_t> percents;
    for (const auto& m : window.Posted()) {
        if (m.msg == WM_REORDER_PROGRESS)
            percents.push_back(m.lParam);
        else
            ids.push_back(m.msg);
    }
    EXPECT_EQ(ids, (std::vector<int>{WM_REORDER_BEGIN, WM_ERASING_TEMP_DATA, WM_GENERATING_RESULT, WM_REORDER_DONE}));
    EXPECT_EQ(percents.size(), 3u); // after each 8 MiB piece but the last of each part
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LE(percents.back(), 100u);
}

TEST_F(FileManagementTest, FailedReorderLeavesTheLoopFileAndStillEndsTheReordering)
{
    RecordingMainWindow window;
    ScopedMainWindow installed(window);
    RecordingWorker worker;
    ASSERT_EQ(fm.Start(&worker), &fm);
    const std::string path = dir.slash() + "loop.ts";
    // Missing file, then offsets beyond the file's end.
    ASSERT_TRUE(fm.PostReorderLoopFile({path, LoopFileKind::Other, 0, 188 * 10, 188 * 5}));
    ASSERT_TRUE(window.WaitFor(WM_REORDER_DONE));
    EXPECT_FALSE(fs::exists(path + ".temp"));
    // The window is told that it failed, and why.
    EXPECT_EQ(window.Of(WM_REORDER_DONE)[0].text,
              "File re-ordering failed: cannot open " + path + ": No such file or directory");
    window.Clear();
    const Bytes data = TsStream(188 * 10, 188);
    WriteBytes(path, data);
    ASSERT_TRUE(fm.PostReorderLoopFile({path, LoopFileKind::Other, 0, 188 * 20, 188 * 5}));
    ASSERT_TRUE(window.WaitFor(WM_REORDER_DONE));
    fm.Stop();
    EXPECT_EQ(ReadBytes(path), data);
    EXPECT_EQ(window.Ids(), (std::vector<int>{WM_REORDER_BEGIN, WM_REORDER_DONE}));
}

// A re-ordering that fails leaves the loop file as it was and no copy; the
// copy is made anew and never through a link planted under its name.
TEST_F(FileManagementTest, AReorderingMakesItsCopyAnewAndRemovesItWhenItFails)
{
    const std::size_t wrap = 188 * 2000, end = 188 * 700;
    const Bytes stream = TsStream(wrap + end, 188);
    const Bytes wrapped = LoopFile({}, stream, wrap, end);
    const Bytes ordered(stream.begin() + end, stream.end());
    const std::string path = dir.slash() + "loop.ts";
    const std::string copy = path + ".temp";
    const Bytes mine(1000, 0x11);
    struct Case {
        const char* what;
        std::function<void()> before;
        int result;
    };
    const Case cases[] = {
        {"a disk that fills during the copy", [] {}, -1},
        {"a copy left by an earlier run", [&] { WriteBytes(copy, Bytes(188 * 5000, 0x22)); }, 0},
        {"a link under the copy's name",
         [&] {
             WriteBytes(dir.slash() + "mine.ts", mine);
             fs::create_symlink("mine.ts", copy);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, wrapped);
        c.before();
        int rc = 0;
        {
            std::optional<testsupport::FileSizeLimit> full;
            if (c.result != 0)
                full.emplace(64 * 1024);
            rc = fm.ReorderLoopFile({path, LoopFileKind::Other, 0, wrap, end});
        }
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(ReadBytes(path), rc == 0 ? ordered : wrapped);
        EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    }
    EXPECT_EQ(ReadBytes(dir.slash() + "mine.ts"), mine);
}

// In a group folder, the copy is made and renamed beside the loop file only
// through links the program's user or the folder's owner made: another
// member's link, in place of a folder on the way or of the file itself,
// neither leads the copy into another folder nor puts a file there in order.
TEST_F(FileManagementTest, AReorderingFollowsOnlyLinksOfThisUserOrOfTheFoldersOwner)
{
    if (!CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    const std::size_t wrap = 188 * 200, end = 188 * 50;
    const Bytes stream = TsStream(wrap + end, 188);
    const Bytes wrapped = LoopFile({}, stream, wrap, end);
    const Bytes ordered(stream.begin() + end, stream.end());
    const std::string team = dir.slash() + "team";
    const std::string secret = dir.slash() + "private";
    struct Case {
        const char* what;
        std::string link;   // planted, to secret or to the file in it
        std::string target; // of the link
        uid_t owner;        // of the link
        std::string job;    // the loop file the job names
        bool followed;
    };
    const Case cases[] = {
        {"another member's link in place of the folder", team + "/rec", secret, kNobodyUid, team + "/rec/loop.ts",
         false},
        {"another member's link in place of the file", team + "/loop.ts", secret + "/loop.ts", kNobodyUid,
         team + "/loop.ts", false},
        {"the folder owner's link in place of the file", team + "/loop.ts", secret + "/loop.ts", kFolderOwnerUid,
         team + "/loop.ts", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(team);
        fs::remove_all(secret);
        ASSERT_TRUE(MakeGroupFolder(team));
        ASSERT_TRUE(fs::create_directory(secret));
        fs::permissions(secret, fs::perms::owner_all);
        WriteBytes(secret + "/loop.ts", wrapped);
        ASSERT_TRUE(PlantLink(c.target, c.link, c.owner));

        EXPECT_EQ(fm.ReorderLoopFile({c.job, LoopFileKind::Other, 0, wrap, end}), c.followed ? 0 : -1);
        EXPECT_EQ(ReadBytes(secret + "/loop.ts"), c.followed ? ordered : wrapped);
        EXPECT_EQ(Names(secret), std::set<std::string>{"loop.ts"});
        EXPECT_TRUE(fs::is_symlink(c.link)) << "the link was replaced";
        EXPECT_EQ(Names(team), std::set<std::string>{fs::path(c.link).filename().string()});
    }
}

// A main window that holds the re-ordering at its first progress step
// until the test lets it go on; everything else is recorded.
class GatedMainWindow final : public MainWindowSink {
public:
    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override
    {
        if (msg == WM_REORDER_PROGRESS) {
            std::unique_lock<std::mutex> guard(lock);
            held = true;
            signal.notify_all();
            signal.wait(guard, [this] { return released; });
        }
        return window.PostMessage(msg, wParam, lParam);
    }
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> guard(lock);
        signal.wait(guard, [this] { return held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        signal.notify_all();
    }
    RecordingMainWindow window;

private:
    std::mutex lock;
    std::condition_variable signal;
    bool held = false;
    bool released = false;
};

// The thread outlives its stop inside a long re-ordering: the object must
// not be freed under it (its copy buffer, its jobs), and what was queued
// behind the running job is still done.
TEST_F(FileManagementTest, AThreadThatOutlivesItsStopFinishesEveryQueuedJobBeforeTheObjectGoes)
{
    GatedMainWindow gate;
    ScopedMainWindow installed(gate);
    RecordingWorker worker;
    const std::size_t wrap = 188 * 60000, end = 188 * 1000; // older part above one 8 MiB piece
    const Bytes big = TsStream(wrap + end, 188);
    const Bytes small = TsStream(188 * 30, 188);
    const std::string first = dir.slash() + "first.ts", second = dir.slash() + "second.ts";
    WriteBytes(first, LoopFile({}, big, wrap, end));
    WriteBytes(second, LoopFile({}, small, 188 * 20, 188 * 10));
    const std::string old = MakeSeriesFile(1, kNow - 3600, 777);
    const std::string current = MakeSeriesFile(12, kNow);

    // What the thread reports after its stop (the program's exit): it comes
    // from the thread itself, so it is read once the object has gone.
    std::vector<std::string> alarms;
    const Reporter report = [&](LogLevel level, std::string_view text, bool, bool) {
        if (level == LOG_ALARM)
            alarms.emplace_back(text);
    };
    auto manager =
        std::make_unique<CFileManagementThread>(CFileManagementThread::Collaborators{nullptr, &clock, report});
    manager->SetStopTimeoutMs(1);
    ASSERT_EQ(manager->Start(&worker), manager.get());
    ASSERT_TRUE(manager->PostReorderLoopFile({first, LoopFileKind::Other, 0, wrap, end}));
    ASSERT_TRUE(manager->PostEraseOldFiles(Job(12, current)));
    ASSERT_TRUE(manager->PostReorderLoopFile({second, LoopFileKind::Other, 0, 188 * 20, 188 * 10}));
    const std::string missing = dir.slash() + "missing.ts";
    ASSERT_TRUE(manager->PostReorderLoopFile({missing, LoopFileKind::Other, 0, 188 * 20, 188 * 10}));
    gate.WaitUntilHeld();
    manager->Stop(); // gives up after its time-out: the thread is still copying
    EXPECT_FALSE(manager->HasEnded());
    gate.Release();
    manager.reset();

    EXPECT_EQ(ReadBytes(first), Bytes(big.begin() + static_cast<std::ptrdiff_t>(end), big.end()));
    EXPECT_EQ(ReadBytes(second), Bytes(small.begin() + 188 * 10, small.end()));
    EXPECT_FALSE(fs::exists(dir.slash() + old));
    EXPECT_EQ(worker.Lengths(), (std::vector<std::uint64_t>{777}));
    const auto done = gate.window.Of(WM_REORDER_DONE);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[1].text, "");
    const std::string failed = "File re-ordering failed: cannot open " + missing + ": No such file or directory";
    EXPECT_EQ(done[2].text, failed);
    EXPECT_EQ(alarms, (std::vector<std::string>{failed}));
}

TEST_F(FileManagementTest, WaitForQueuedJobsReturnsOnceTheJobsPostedBeforeAreDone)
{
    RecordingWorker worker;
    GetSettingsStore().SetMaxFiles(2);
    std::vector<std::string> names;
    for (int g = 1; g <= 6; ++g)
        names.push_back(MakeSeriesFile(g, kNow - 600 + g * 10, 100));
    // Nothing runs that could carry the job out: no wait.
    ASSERT_TRUE(fm.PostEraseOldFiles(Job(4, names[3])));
    EXPECT_FALSE(fm.WaitForQueuedJobs(std::chrono::minutes(10)));

    ASSERT_EQ(fm.Start(&worker), &fm);
    ASSERT_TRUE(fm.PostEraseOldFiles(Job(5, names[4])));
    ASSERT_TRUE(fm.PostEraseOldFiles(Job(6, names[5])));
    ASSERT_TRUE(fm.WaitForQueuedJobs(std::chrono::minutes(10)));
    EXPECT_EQ(Names(dir.slash()), (std::set<std::string>{names[3], names[4], names[5]}));
    EXPECT_EQ(worker.Lengths(), (std::vector<std::uint64_t>{100, 100, 100}));

    fm.Stop();
    ASSERT_TRUE(fm.PostEraseOldFiles(Job(6, names[5])));
    EXPECT_FALSE(fm.WaitForQueuedJobs(std::chrono::minutes(10)));
}

// Far more new files than the thread's queue holds messages, before it
// runs: the last job still comes through, and it alone decides what stays.
TEST_F(FileManagementTest, DeletionJobsOfAFastSeriesAreNeitherLostNorLeftWaiting)
{
    RecordingWorker worker;
    // A thousand deletions would crowd the message log's queue out.
    CFileManagementThread fm{{nullptr, &clock, [](LogLevel, std::string_view, bool, bool) {}}};
    GetSettingsStore().SetMaxFiles(4);
    constexpr int kFiles = 2 * static_cast<int>(VzBaseThread::kQueueLimit);
    std::vector<std::string> names;
    for (int g = 1; g <= kFiles; ++g) {
        names.push_back(MakeSeriesFile(g, kNow - 2 * kFiles + g, 1));
        ASSERT_TRUE(fm.PostEraseOldFiles(Job(g, names.back()))) << "job " << g;
    }
    ASSERT_EQ(fm.Start(&worker), &fm);
    ASSERT_TRUE(fm.WaitForQueuedJobs(std::chrono::minutes(10)));
    fm.Stop();
    EXPECT_EQ(Names(dir.slash()), (std::set<std::string>(names.end() - 5, names.end())));
    EXPECT_EQ(worker.Lengths().size(), static_cast<std::size_t>(kFiles - 5));
}

TEST_F(FileManagementTest, DeletionsAndReorderingsReachTheMessageLog)
{
    SettingsStore& s = GetSettingsStore();
    TempDir logDir;
    s.SetLogDirIsRecordDir(false);
    s.SetLogDirectory(logDir.slash());
    s.SetLogFileName("KelvraLog.txt");
    CLoggingThread& log = CLoggingThread::GetInstance();
    ASSERT_NE(log.Start(nullptr), nullptr);

    const std::string first = MakeSeriesFile(1, kNow - 3600);
    const std::string current = MakeSeriesFile(12, kNow);
    const EraseOldFilesJob job = Job(12, current);
    fm.EraseOldFiles(&job);
    fm.ReorderLoopFile({dir.slash() + "missing.ts", LoopFileKind::Other, 0, 2000, 1000});

    const std::vector<std::string> lines = {
        "INFO : Deletion of old file: " + dir.slash() + first,
        "INFO : File re-ordering started",
        "ALAR : File re-ordering failed: cannot open " + dir.slash() + "missing.ts",
    };
    auto allThere = [&] {
        const std::string text = testsupport::ReadUtf16LeFile(logDir.slash() + "KelvraLog.txt");
        return std::all_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return text.find(l) != std::string::npos; });
    };
    testsupport::WaitUntil(allThere, std::chrono::seconds(30), std::chrono::milliseconds(5));
    log.Stop();
    const std::string text = testsupport::ReadUtf16LeFile(logDir.slash() + "KelvraLog.txt");
    EXPECT_TRUE(allThere()) << text;
    // Run in one process with the other tests, the log also holds their
    // lines, written before this test's first one.
    EXPECT_EQ(text.find("File re-ordering finished", text.find(lines[0])), std::string::npos);
}

TEST(FreeDiskSpace, AsksTheFileSystemOfAPathThatNeedNotExistYet)
{
    TempDir dir;
    os::DiskSpace here, below;
    ASSERT_TRUE(os::GetFreeDiskSpace(dir.slash(), here));
    EXPECT_GT(here.totalBytes, 0u);
    EXPECT_LE(here.availableBytes, here.freeBytes);
    EXPECT_LE(here.freeBytes, here.totalBytes);
    ASSERT_TRUE(os::GetFreeDiskSpace(dir.slash() + "not/yet/there.ts", below));
    EXPECT_EQ(below.totalBytes, here.totalBytes);
}

} // namespace
