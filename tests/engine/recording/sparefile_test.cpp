// test-label: threads
// The next series file made ready on tmpfs: it appears as a new, empty file
// under its name and no sooner, never takes a name that is there, and gives
// back what a file that ended short does not use.
#include "support/WriterFixture.h"

#include "common/WaitUntil.h"
#include "engine/recording/SpareFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

constexpr const char* kTmpfs = "/dev/shm";

bool TmpfsThere()
{
    struct statfs fs {};
    return ::statfs(kTmpfs, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

struct Space {
    std::int64_t size = -1;
    std::int64_t allocated = -1;
};

Space SpaceOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {info.st_size, static_cast<std::int64_t>(info.st_blocks) * 512};
}

TEST(SpareFile, IsNamelessUntilLinkedAndNeverTakesANameThatIsThere)
{
    if (!TmpfsThere())
        GTEST_SKIP() << kTmpfs << " is not tmpfs";
    TempDir dir("kelvra-spare", kTmpfs);
    SpareFile spare;
    spare.Prepare(dir.path(), 1 << 20);
    ASSERT_TRUE(WaitUntil([&] { return spare.Ready(dir.path()); }, 10s));
    EXPECT_TRUE(dir.Files().empty()) << "a spare must not show in the folder";
    EXPECT_EQ(spare.Take(dir.path() + "/elsewhere").fd, -1);

    SpareFile::Taken taken = spare.Take(dir.path());
    ASSERT_GE(taken.fd, 0);
    EXPECT_EQ(taken.bytes, 1 << 20);
    EXPECT_FALSE(spare.Ready(dir.path()));

    // A planted link keeps its place and its target.
    const std::string target = dir.file("target");
    std::ofstream(target) << "kept";
    ASSERT_EQ(::symlink(target.c_str(), dir.file("rec_1").c_str()), 0);
    EXPECT_EQ(SpareFile::Link(taken.fd, dir.file("rec_1")), EEXIST);
    EXPECT_EQ(ReadAll(target), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));

    ASSERT_EQ(SpareFile::Link(taken.fd, dir.file("rec_2")), 0);
    const Space named = SpaceOf(dir.file("rec_2"));
    EXPECT_EQ(named.size, 0) << "a named spare looks like a new file";
    EXPECT_GE(named.allocated, 1 << 20);

    // A file that ends short gives back the rest.
    const std::vector<std::uint8_t> data(5000, 0x47);
    ASSERT_EQ(::write(taken.fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    SpareFile::TrimAfter(taken.fd, 5000, taken.bytes);
    const Space trimmed = SpaceOf(dir.file("rec_2"));
    EXPECT_EQ(trimmed.size, 5000);
    EXPECT_LE(trimmed.allocated, 8192);
    EXPECT_EQ(ReadAll(dir.file("rec_2")), data);
    ::close(taken.fd);

    // A spare nobody takes goes away with the run.
    spare.Prepare(dir.path(), 1 << 20);
    ASSERT_TRUE(WaitUntil([&] { return spare.Ready(dir.path()); }, 10s));
    spare.Discard();
    EXPECT_FALSE(spare.Ready(dir.path()));
}

// A writer recording into tmpfs.
class WriterSpare : public WriterFixture {
protected:
    void SetUp() override
    {
        if (!TmpfsThere())
            GTEST_SKIP() << kTmpfs << " is not tmpfs";
        WriterFixture::SetUp();
        shm = std::make_unique<TempDir>("kelvra-spare", kTmpfs);
        UseSingleTsRecording(s, *shm);
        s.SetRecordMode(RECORD_MODE_FILE_SIZE);
        s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
        s.SetMaxFileSizeBytes(kFileBytes);
        SetProfileIndex(1);
    }
    void TearDown() override
    {
        WriterFixture::TearDown();
        shm.reset();
    }

    static constexpr int kPacketsPerFile = 400;
    static constexpr std::int64_t kFileBytes = kPacketsPerFile * 188;
    std::unique_ptr<TempDir> shm;
};

TEST_F(WriterSpare, SeriesFilesTakeTheirSpareAndHoldExactlyTheirStream)
{
    ASSERT_TRUE(Begin());
    const auto stream = TsPackets(3 * kPacketsPerFile + 100, 188);
    const auto file = [&](int index) { return shm->file("rec_20240131_120000_0000" + std::to_string(index) + ".ts"); };

    std::size_t fed = 0;
    for (int index = 1; index <= 3; ++index) {
        // Each next file is ready before the series reaches it.
        ASSERT_TRUE(WaitUntil([&] { return writer->SpareReady(shm->path()); }, 10s))
            << "no spare for file " << index + 1;
        const std::size_t n = index < 3 ? kFileBytes : stream.size() - fed;
        Feed({stream.begin() + static_cast<std::ptrdiff_t>(fed), stream.begin() + static_cast<std::ptrdiff_t>(fed + n)},
             5000);
        fed += n;
    }
    // The fourth file came from a spare: its pages are there beyond its end.
    const Space open = SpaceOf(file(4));
    EXPECT_EQ(open.size, 100 * 188);
    EXPECT_GE(open.allocated, kFileBytes);
    EXPECT_EQ(shm->Files(),
              (std::vector<std::string>{".rec.lock", "rec_20240131_120000_00001.ts", "rec_20240131_120000_00002.ts",
                                        "rec_20240131_120000_00003.ts", "rec_20240131_120000_00004.ts"}));

    ASSERT_EQ(writer->CloseFile(), 0);
    writer->WaitForFinishedFiles();
    std::vector<std::uint8_t> recorded;
    for (int index = 1; index <= 4; ++index) {
        const auto part = ReadAll(file(index));
        EXPECT_EQ(part.size(), index < 4 ? static_cast<std::size_t>(kFileBytes) : 100u * 188) << index;
        recorded.insert(recorded.end(), part.begin(), part.end());
    }
    EXPECT_EQ(recorded, stream);
    EXPECT_LE(SpaceOf(file(4)).allocated, 100 * 188 + 2 * 4096) << "what the short file does not use is given back";
    EXPECT_FALSE(writer->SpareReady(shm->path())) << "the run's spare is given back at its end";
}

TEST_F(WriterSpare, ATakenNameMovesTheSeriesOnAndTheSpareWithIt)
{
    ASSERT_TRUE(Begin());
    const std::string planted = shm->file("rec_20240131_120000_00002.ts");
    const std::string target = shm->file("target");
    std::ofstream(target) << "kept";
    ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    ASSERT_TRUE(WaitUntil([&] { return writer->SpareReady(shm->path()); }, 10s));

    const auto stream = TsPackets(kPacketsPerFile + 10, 188);
    Feed(stream, 5000);
    EXPECT_EQ(ReadAll(target), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    const std::string next = shm->file("rec_20240131_120000_00003.ts");
    const Space open = SpaceOf(next);
    EXPECT_EQ(open.size, 10 * 188);
    EXPECT_GE(open.allocated, kFileBytes) << "the spare went on to the next free name";
    ASSERT_EQ(writer->CloseFile(), 0);
    writer->WaitForFinishedFiles();
    EXPECT_EQ(ReadAll(next), std::vector<std::uint8_t>(stream.end() - 10 * 188, stream.end()));
}

} // namespace
