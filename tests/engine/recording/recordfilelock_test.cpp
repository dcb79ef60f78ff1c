// A file being recorded is refused to a second recording, and only to it.
#include "support/WriterFixture.h"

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
