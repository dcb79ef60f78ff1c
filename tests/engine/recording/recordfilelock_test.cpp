// A file being recorded is refused to a second recording, and only to it.
#include "support/WriterFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <mutex>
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
    EXPECT_THAT(second->StartFailure(), testing::MatchesRegex("cannot open " + dir.file("rec_20240131_120001_") +
                                                              "[0-9]{5}\\.ts \\(in use by another recording\\)"));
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

} // namespace
