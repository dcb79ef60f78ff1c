// A file being recorded is refused to a second recording, and only to it.
#include "support/WriterFixture.h"

#include "common/Files.h"
#include "common/PlantedLinks.h"
#include "os/WritePlace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testsupport;

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t n)
{
    return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
}

class RecordFileLock : public WriterFixture {
protected:
    // A second recorder on the same settings, with its own application
    // object and messages.
    std::unique_ptr<CFileWritingThread> SecondWriter()
    {
        auto parts = Parts();
        parts.app = &secondApp;
        parts.reporter = Reporter([this](LogLevel level, std::string_view text, bool, bool) {
            std::lock_guard guard(lock);
            secondMessages.push_back(std::to_string(level) + " " + std::string(text));
        });
        auto second = std::make_unique<CFileWritingThread>(parts);
        EXPECT_TRUE(second->Prepare(3, &worker));
        return second;
    }

    CKelvraApp secondApp;
    std::mutex lock;
    std::vector<std::string> secondMessages;
};

TEST_F(RecordFileLock, SecondRecordingIntoTheFileIsRefusedAndTheFirstKeepsItsData)
{
    const auto stream = TsPackets(400, 188);
    ASSERT_TRUE(Begin());
    Feed(Slice(stream, 0, 200 * 188), 5000);

    auto second = SecondWriter();
    EXPECT_FALSE(second->StartRecording());
    EXPECT_FALSE(second->HasOpenFile());
    EXPECT_TRUE(secondApp.HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_FALSE(app.HasFlag(APP_FLAG_FILE_ERROR));
    ASSERT_EQ(secondMessages.size(), 1u);
    EXPECT_EQ(secondMessages[0],
              std::to_string(LOG_ALARM) + " Failed to access or open the file: " + dir.file("rec.ts"));

    // Readers are not hindered, and the refused open truncated nothing.
    EXPECT_EQ(ReadAll(dir.file("rec.ts")), Slice(stream, 0, 200 * 188));
    Feed(Slice(stream, 200 * 188, 200 * 188), 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(ReadAll(dir.file("rec.ts")), stream);

    // Once the first recording is done with it, the name may be recorded again.
    EXPECT_TRUE(second->StartRecording());
    EXPECT_TRUE(second->HasOpenFile());
    EXPECT_EQ(second->CloseFile(), 0);
}

TEST_F(RecordFileLock, ANewFileOfTheSameRunTakesTheNameAgain)
{
    // A file closed by this run is released at once, also while it is still
    // being made durable, so a later run of the program may take its name.
    ASSERT_TRUE(Begin());
    Feed(TsPackets(10, 188), 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    ASSERT_TRUE(Begin());
    EXPECT_TRUE(writer->HasOpenFile());
    EXPECT_FALSE(app.HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_EQ(writer->CloseFile(), 0);
}

// One series base name in one folder has one recorder: a second would
// delete the first one's files by its own count.
TEST_F(RecordFileLock, ASecondRecorderOfASeriesIsRefusedUntilTheFirstEnds)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(10 * 188);
    s.SetMaxFiles(4);
    s.SetDeletionMethod(DELETION_BY_COUNT);
    SetProfileIndex(1);
    ASSERT_TRUE(Begin());
    Feed(TsPackets(25, 188), 5000);
    const std::vector<std::string> files{"rec_20240131_120000_00001.ts", "rec_20240131_120000_00002.ts",
                                         "rec_20240131_120000_00003.ts"};
    ASSERT_EQ(RecordFiles(), files);

    ASSERT_EQ(ProfileIndex(), 3); // where the second reads it
    clock.Advance(1);             // names of its own: only the series is in the way
    auto second = SecondWriter();
    EXPECT_FALSE(second->StartRecording());
    EXPECT_FALSE(second->HasOpenFile());
    EXPECT_TRUE(secondApp.HasFlag(APP_FLAG_FILE_ERROR));
    // Which file holds the series, and whose it is.
    EXPECT_THAT(second->OpenFailure(), testing::StartsWith("cannot open " + dir.file("rec_20240131_120001_")));
    EXPECT_THAT(second->OpenFailure(), testing::EndsWith(".ts (in use by another recording: its lock file " +
                                                         SeriesClaim::PathOf(dir.path(), "rec") + " belongs to " +
                                                         os::UserText(::geteuid()) + ")"));
    ASSERT_EQ(secondMessages.size(), 1u);
    EXPECT_THAT(secondMessages[0], testing::StartsWith(std::to_string(LOG_ALARM) +
                                                       " Failed to access or open the file: " + dir.file("rec_")));
    EXPECT_EQ(RecordFiles(), files);

    // Another base name in the same folder is another series.
    s.SetRecordFile(dir.file("other"));
    s.SetBaseFileName("other");
    EXPECT_TRUE(second->StartRecording());
    EXPECT_EQ(second->CloseFile(), 0);
    s.SetRecordFile(dir.file("rec"));
    s.SetBaseFileName("rec");

    // Once the first has ended, the series may be recorded again, and
    // nothing of the claim stays in the folder.
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_TRUE(second->StartRecording());
    EXPECT_EQ(second->CloseFile(), 0);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"other_20240131_120001_00003.ts", files[0], files[1], files[2],
                                                     "rec_20240131_120001_00003.ts"}));
}

TEST_F(RecordFileLock, OtherProgramsSeeTheLock)
{
    ASSERT_TRUE(Begin());
    // What another program would ask before writing: the whole file is locked.
    const int probe = ::open(dir.file("rec.ts").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(probe, F_OFD_GETLK, &range), 0);
    EXPECT_EQ(range.l_type, F_WRLCK);
    EXPECT_EQ(range.l_start, 0);
    EXPECT_EQ(range.l_len, 0);
    ::close(probe);
    EXPECT_EQ(writer->CloseFile(), 0);
}

TEST_F(RecordFileLock, ADeviceIsSharedByAnyNumberOfRecordings)
{
    // /dev/null is one file for every program on the machine: locking it
    // would refuse a recording because an unrelated one writes there too.
    ASSERT_EQ(::symlink("/dev/null", dir.file("rec.ts").c_str()), 0);
    ASSERT_TRUE(Begin());
    auto second = SecondWriter();
    EXPECT_TRUE(second->StartRecording());
    EXPECT_TRUE(second->HasOpenFile());
    EXPECT_FALSE(secondApp.HasFlag(APP_FLAG_FILE_ERROR));
    for (const std::string& m : secondMessages)
        EXPECT_NE(m.rfind(std::to_string(LOG_ALARM) + " ", 0), 0u) << m;
    EXPECT_EQ(second->CloseFile(), 0);
    EXPECT_EQ(writer->CloseFile(), 0);
}

// A series whose claim file is held by a recorder of another user (or by
// anything that locked a file planted there): the refusal says which file
// holds the series and whose it is.
TEST_F(RecordFileLock, ASeriesHeldUnderAnotherUsersClaimFileNamesFileAndOwner)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    const std::string claim = SeriesClaim::PathOf(dir.path(), "rec");
    testsupport::WriteFile(claim, "");
    const uid_t owner = CanPlantForOthers() ? kNobodyUid : ::geteuid();
    ASSERT_EQ(::chown(claim.c_str(), owner, static_cast<gid_t>(-1)), 0);
    const int held = ::open(claim.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(writer->StartRecording());
    EXPECT_THAT(writer->OpenFailure(), testing::EndsWith("(in use by another recording: its lock file " + claim +
                                                         " belongs to " + os::UserText(owner) + ")"));
    ::close(held);
    EXPECT_TRUE(writer->StartRecording());
    EXPECT_EQ(writer->CloseFile(), 0);
}

struct UnusableClaimCase {
    const char* what;
    std::function<bool(const std::string& claim)> plant;
    const char* why;
    bool root; // can be made with root's rights as well
};

void PrintTo(const UnusableClaimCase& c, std::ostream* os) { *os << c.what; }

const UnusableClaimCase kUnusableClaims[] = {
    {"AFifo", [](const std::string& claim) { return ::mkfifo(claim.c_str(), 0600) == 0; }, "it is a FIFO", true},
    {"AFolder", [](const std::string& claim) { return ::mkdir(claim.c_str(), 0700) == 0; }, "it is a directory", true},
    {"ALink",
     [](const std::string& claim) {
         testsupport::WriteFile(claim + ".target", "");
         return ::symlink((claim + ".target").c_str(), claim.c_str()) == 0;
     },
     "it is a symbolic link", true},
    {"Unreadable",
     [](const std::string& claim) {
         testsupport::WriteFile(claim, "");
         return ::chmod(claim.c_str(), 0) == 0;
     },
     "Permission denied", false},
};

class UnusableSeriesClaim : public RecordFileLock, public testing::WithParamInterface<UnusableClaimCase> {};

// A claim file the series cannot be claimed with: the series is recorded
// without a guard against a second recorder, and the log says so once, not
// at every run.
TEST_P(UnusableSeriesClaim, IsSaidOnceAndTheSeriesRecords)
{
    const UnusableClaimCase& c = GetParam();
    if (!c.root && ::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    const std::string claim = SeriesClaim::PathOf(dir.path(), "rec");
    ASSERT_TRUE(c.plant(claim));
    auto recorder = SecondWriter();
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(recorder->StartRecording()) << run;
        EXPECT_EQ(recorder->CloseFile(), 0);
    }
    const std::string said = std::to_string(LOG_WARN) + " The series lock file " + claim + " cannot be used (" + c.why +
                             "): a second recorder of the series is not kept out";
    std::lock_guard guard(lock);
    EXPECT_EQ(std::count(secondMessages.begin(), secondMessages.end(), said), 1)
        << testing::PrintToString(secondMessages);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableSeriesClaim, testing::ValuesIn(kUnusableClaims),
                         [](const testing::TestParamInfo<UnusableClaimCase>& i) { return std::string(i.param.what); });

} // namespace
