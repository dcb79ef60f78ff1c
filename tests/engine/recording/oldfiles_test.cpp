// test-label: threads
// Old files of a series are deleted by the writer and the file manager
// together: only files the run created count as its own, and the deletion
// stays in the folder the writer reached, whatever its path leads to later.
#include "support/WriterFixture.h"

#include "common/PlantedLinks.h"
#include "engine/recording/FileManagementThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kPacketsPerFile = 10;

// A file of the series "rec" named at the fixture's clock (2024-01-31 12:00:00).
std::string Series(int index, const char* time = "120000")
{
    char name[64];
    std::snprintf(name, sizeof name, "rec_20240131_%s_%05d.ts", time, index);
    return name;
}

std::set<std::string> SeriesFiles(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("rec_", 0) == 0)
            names.insert(e.path().filename().string());
    return names;
}

class OldFiles : public WriterFixture {
protected:
    void SetUp() override
    {
        WriterFixture::SetUp();
        s.SetRecordMode(RECORD_MODE_FILE_SIZE);
        s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
        s.SetMaxFileSizeBytes(kPacketsPerFile * 188);
        s.SetMaxFiles(1);
        s.SetDeletionMethod(DELETION_BY_COUNT);
        s.SetResetIndexAtRestart(false);
        SetProfileIndex(1);
    }

    // The writer and a file manager that work together, the manager's
    // thread not yet started: its jobs wait until it is.
    void Link(CFileManagementThread& manager)
    {
        ASSERT_TRUE(writer->SetFileManagementThread(&manager));
        manager.SetFileWritingThread(writer.get());
    }

    // A run as the window starts one: the file manager learns its start.
    void BeginRun(CFileManagementThread& manager)
    {
        manager.SetRecordStartTime(clock.NowSeconds());
        ASSERT_TRUE(Begin());
    }

    // Fills the open file and begins the next, `files` times.
    void NextFiles(int files) { Feed(TsPackets(files * kPacketsPerFile, 188), 5000); }

    void EndRun(CFileManagementThread& manager)
    {
        ASSERT_TRUE(manager.WaitForQueuedJobs(60s));
        ASSERT_EQ(writer->CloseFile(), 0);
        writer->WaitForFinishedFiles();
    }
};

// With only own files to go, a run keeps the files of the run before, also
// those named in the second it started, and deletes its own down to the
// count, also those named before its start after the clock stepped back.
TEST_F(OldFiles, ARunDeletesOnlyTheFilesItCreatedWhateverTheClockAndTheNames)
{
    struct Case {
        const char* what;
        bool runBefore;
        std::int64_t step; // of the wall clock after the run's first file
        bool late;         // the deletions wait until the run has made its files
    };
    const Case cases[] = {
        {"a run right after the one before", true, 0, false},
        {"the wall clock stepped back an hour", false, -3600, false},
        {"the deletions ran late after the wall clock stepped back", false, -3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetProfileIndex(1);
        clock.Set(1706702400);
        s.SetEraseOnlyOwnFiles(true);
        CFileManagementThread manager({&s, &clock, {}});
        if (!c.late) {
            ASSERT_EQ(manager.Start(nullptr), &manager);
        }
        NewWriter();
        Link(manager);

        std::set<std::string> before;
        if (c.runBefore) {
            BeginRun(manager);
            NextFiles(2);
            EndRun(manager);
            before = SeriesFiles(dir.path());
            ASSERT_EQ(before, (std::set<std::string>{Series(2), Series(3)}));
        }

        // The next run starts in the same second, as Stop then Record does.
        BeginRun(manager);
        ASSERT_FALSE(SeriesFiles(dir.path()).empty()) << testing::PrintToString(dir.Files());
        const std::string first = *SeriesFiles(dir.path()).rbegin();
        clock.Advance(c.step);
        NextFiles(4);
        if (c.late) {
            ASSERT_EQ(manager.Start(nullptr), &manager);
        }
        EndRun(manager);
        manager.Stop();

        std::set<std::string> own = SeriesFiles(dir.path());
        for (const std::string& name : before) {
            EXPECT_EQ(own.count(name), 1u) << name << " of the run before was deleted";
            own.erase(name);
        }
        // The maximum of one file and the one being written when the run ended.
        EXPECT_EQ(own.size(), 2u) << testing::PrintToString(own);
        EXPECT_EQ(own.count(first), 0u) << "the run's first file was kept";
    }
}

// A member of a group folder swaps the record folder for a link of its own
// to a folder of root's: the deletions of the writer and of the file
// manager stay in the folder the writer reached.
TEST_F(OldFiles, ARecordFolderSwappedForAnotherUsersLinkLeadsNoDeletionElsewhere)
{
    if (!CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    const std::string team = dir.file("team");
    ASSERT_TRUE(MakeGroupFolder(team));
    const std::string record = team + "/rec";
    const std::string held = team + "/rec.held";
    const std::string secret = dir.file("private");
    const std::string older = Series(7, "100000"); // two hours old, index above the run's

    for (const int method : {DELETION_BY_COUNT, DELETION_BY_AGE}) {
        SCOPED_TRACE(method);
        fs::remove_all(record);
        fs::remove_all(held);
        fs::remove_all(secret);
        ASSERT_EQ(::mkdir(record.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(secret.c_str(), 0700), 0);
        // Root's own files, named as the series' files are.
        std::set<std::string> secretFiles = {older};
        for (int index = 1; index <= 4; ++index)
            secretFiles.insert(Series(index));
        for (const std::string& name : secretFiles)
            WriteAll(secret + "/" + name, TsPackets(1, 188));
        WriteAll(record + "/" + older, TsPackets(1, 188));

        SetProfileIndex(1);
        s.SetDeletionMethod(method);
        s.SetEraseAgeHours(1);
        s.SetEraseOnlyOwnFiles(false);
        s.SetRecordFile(record + "/rec");
        s.SetRecordDirectory(record + "/");
        CFileManagementThread manager({&s, &clock, {}});
        NewWriter();
        Link(manager);

        BeginRun(manager);
        NextFiles(2); // files 1 to 3, their deletions waiting
        ASSERT_EQ(::rename(record.c_str(), held.c_str()), 0);
        ASSERT_TRUE(PlantLink(secret, record, kNobodyUid));
        // File 3 is full: the writer deletes its oldest itself, and the next
        // file is refused under the link.
        NextFiles(1);
        EXPECT_FALSE(writer->HasOpenFile());
        ASSERT_EQ(manager.Start(nullptr), &manager);
        EndRun(manager);
        manager.Stop();

        EXPECT_EQ(SeriesFiles(secret), secretFiles);
        for (const std::string& name : secretFiles)
            EXPECT_EQ(ReadAll(secret + "/" + name), TsPackets(1, 188)) << name;
        // The deletions were done where the files are.
        if (method == DELETION_BY_COUNT) {
            EXPECT_EQ(SeriesFiles(held), (std::set<std::string>{Series(2), Series(3)}));
        } else {
            EXPECT_EQ(SeriesFiles(held), (std::set<std::string>{Series(1), Series(2), Series(3)}));
        }
        fs::remove(record);
    }
}

} // namespace
