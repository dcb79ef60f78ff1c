// test-label: threads
// The next series file made ready on tmpfs: it appears as a new, empty file
// under its name and no sooner, never takes a name that is there, and gives
// back what a file that ended short does not use. It never costs the
// recording space: a series fills a small tmpfs as far as one without spares
// would, its pages count as free, and what a killed recording's file kept
// past its end is given back when the series starts again.
#include "support/WriterFixture.h"

#include "common/ChildProcess.h"
#include "common/PlantedLinks.h"
#include "common/SmallTmpfs.h"
#include "common/WaitUntil.h"
#include "engine/recording/SeriesClaim.h"
#include "engine/recording/SpareFile.h"
#include "engine/threads/ThreadMessages.h"
#include "os/FreeDiskSpace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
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
    ASSERT_TRUE(WaitUntil([&] { return spare.Ready(dir.path()); }));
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
    EXPECT_EQ(SpareFile::Link(taken.fd, AT_FDCWD, dir.file("rec_1")), EEXIST);
    EXPECT_EQ(ReadAll(target), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));

    ASSERT_EQ(SpareFile::Link(taken.fd, AT_FDCWD, dir.file("rec_2")), 0);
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
    ASSERT_TRUE(WaitUntil([&] { return spare.Ready(dir.path()); }));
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
        ASSERT_TRUE(WaitUntil([&] { return writer->SpareReady(shm->path()); })) << "no spare for file " << index + 1;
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
    ASSERT_TRUE(WaitUntil([&] { return writer->SpareReady(shm->path()); }));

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

// Another member of a group folder swaps the record folder for a link of its
// own to a folder of root's: the spare is not named there, nor is what files
// there hold past their ends given back.
TEST_F(WriterSpare, AnotherUsersLinkInPlaceOfTheRecordFolderLeadsNoSpareThrough)
{
    if (!CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    const std::string team = shm->file("team");
    ASSERT_TRUE(MakeGroupFolder(team));
    const std::string record = team + "/rec";
    const std::string secret = shm->file("private");
    ASSERT_EQ(::mkdir(record.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(secret.c_str(), 0700), 0);
    const std::string kept = secret + "/rec_20240131_120000_00009.ts";
    const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20), 0);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);
    s.SetRecordFile(record + "/rec");
    s.SetRecordDirectory(record + "/");

    ASSERT_TRUE(Begin());
    ASSERT_TRUE(WaitUntil([&] { return writer->SpareReady(record); }, 10s));
    ASSERT_EQ(::rename(record.c_str(), (team + "/rec.held").c_str()), 0);
    ASSERT_TRUE(PlantLink(secret, record, kNobodyUid));
    // The first file is full: the next one is refused under the link.
    Feed(TsPackets(kPacketsPerFile + 10, 188), 5000);
    EXPECT_FALSE(writer->HasOpenFile());
    SpareFile::GiveBackLeftovers(record, [](const std::string&) { return true; });

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(secret))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"rec_20240131_120000_00009.ts"});
    EXPECT_GE(SpaceOf(kept).allocated, 1 << 20) << "what the file holds past its end was given back";
}

// A File Size series onto a tmpfs of its own that it can fill.
class SeriesOnSmallTmpfs : public WriterFixture {
protected:
    static constexpr std::uint64_t kTmpfsBytes = 24 << 20;
    static constexpr std::uint64_t kPage = 4096;

    void SetUp() override
    {
        tmpfs = std::make_unique<SmallTmpfs>(kTmpfsBytes);
        if (!tmpfs->Mounted())
            GTEST_SKIP() << tmpfs->Failure();
        WriterFixture::SetUp();
        UseSingleTsRecording(s, *tmpfs);
        s.SetRecordMode(RECORD_MODE_FILE_SIZE);
        s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
        SetProfileIndex(1);
    }
    void TearDown() override
    {
        WriterFixture::TearDown();
        tmpfs.reset();
    }

    std::string File(int index) const
    {
        return tmpfs->file("rec_20240131_120000_0000" + std::to_string(index) + ".ts");
    }
    bool SpareReady() const { return writer->SpareReady(tmpfs->path()); }
    // The folder's files but the series' claim, which is there while it runs.
    std::vector<std::string> SeriesFiles() const
    {
        std::vector<std::string> files = tmpfs->Files();
        std::erase(files, std::filesystem::path(SeriesClaim::PathOf(tmpfs->path(), "rec")).filename().string());
        return files;
    }

    // Commits the stream as the worker reads it, with a write pass after each
    // block, until it is all taken or the writer ended the run.
    void FeedUntilStopped(const std::vector<std::uint8_t>& stream)
    {
        std::size_t done = 0;
        const auto stopped = [&] { return !worker.Of(WM_WRITER_STOPPED).empty(); };
        while (done < stream.size() && !stopped()) {
            done +=
                Commit(Buffer(), stream.data() + done, std::min<std::size_t>(stream.size() - done, 1 << 20), 1 << 20);
            writer->WriteLoop();
        }
        while (!stopped() && Buffer().GetFreeBytes() != Buffer().Capacity())
            writer->WriteLoop();
    }

    // The bytes of the series' files, and the pages their data takes.
    std::vector<std::uint8_t> Recorded(int files) const
    {
        std::vector<std::uint8_t> all;
        for (int index = 1; index <= files; ++index) {
            const auto part = ReadAll(File(index));
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }
    std::uint64_t DataPages() const
    {
        std::uint64_t bytes = 0;
        for (const std::string& name : tmpfs->Files())
            bytes += (static_cast<std::uint64_t>(SpaceOf(tmpfs->file(name)).size) + kPage - 1) / kPage * kPage;
        return bytes;
    }
    std::uint64_t FreeBytes() const
    {
        os::DiskSpace space;
        EXPECT_TRUE(os::GetFreeDiskSpace(tmpfs->path(), space));
        return space.availableBytes;
    }

    std::unique_ptr<SmallTmpfs> tmpfs;
};

TEST_F(SeriesOnSmallTmpfs, FillsTheFileSystemAsASeriesWithoutSparesWould)
{
    // The spare of the second file takes 16 of the 24 MiB while the first is
    // still being written.
    s.SetMaxFileSizeBytes(16 << 20);
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(WaitUntil([&] { return SpareReady(); }));
    const auto stream = TsPackets(static_cast<int>(kTmpfsBytes / 188) + 1000, 188);
    FeedUntilStopped(stream);

    // Only the file system's end ends the run: the second file holds what
    // the first left of the space, to its last whole packet.
    ASSERT_EQ(worker.Of(WM_WRITER_STOPPED).size(), 1u);
    writer->WaitForFinishedFiles();
    EXPECT_EQ(SeriesFiles().size(), 2u);
    const auto recorded = Recorded(2);
    EXPECT_GE(recorded.size(), kTmpfsBytes - 2 * kPage) << "the series ended before the file system was full";
    EXPECT_EQ(recorded, std::vector<std::uint8_t>(stream.begin(), stream.begin() + recorded.size()));
    const auto boxes = window.Of(WM_SHOW_MESSAGE_BOX);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Writing " + File(2) + " failed with error 28: No space left on device");
}

TEST_F(SeriesOnSmallTmpfs, TheSparesPagesAndThoseOfTheFileMadeFromOneCountAsFree)
{
    constexpr std::int64_t kFileBytes = 4 << 20;
    s.SetMaxFileSizeBytes(kFileBytes);
    const std::uint64_t total = tmpfs->TotalBytes();
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(WaitUntil([&] { return SpareReady(); }));
    const auto stream = TsPackets(static_cast<int>(2 * kFileBytes / 188), 188);
    const std::size_t firstPart = (1 << 20) / 188 * 188;
    Commit(Buffer(), stream.data(), firstPart, 64 * 1024);
    Passes();
    EXPECT_GE(tmpfs->UsedBytes(), DataPages() + kFileBytes) << "the spare holds its pages";
    EXPECT_EQ(FreeBytes(), total - DataPages()) << "while the first file is written";

    // The second file is the spare, with its pages past its end; the next
    // spare is made.
    Commit(Buffer(), stream.data() + firstPart, kFileBytes, 64 * 1024);
    Passes();
    ASSERT_TRUE(WaitUntil([&] { return SpareReady(); }));
    ASSERT_EQ(SeriesFiles().size(), 2u);
    ASSERT_GE(SpaceOf(File(2)).allocated, kFileBytes) << "the second file was not made from a spare";
    EXPECT_EQ(FreeBytes(), total - DataPages()) << "while the file made from the spare is written";

    ASSERT_EQ(writer->CloseFile(), 0);
    writer->WaitForFinishedFiles();
    EXPECT_EQ(FreeBytes(), total - DataPages()) << "after the run";
    EXPECT_TRUE(WaitUntil([&] { return tmpfs->UsedBytes() == DataPages(); })) << "the run keeps no pages";
}

TEST_F(SeriesOnSmallTmpfs, WhatAKilledRecordingsFileKeptPastItsEndIsGivenBackWhenTheSeriesStarts)
{
    constexpr std::int64_t kFileBytes = 4 << 20;
    s.SetMaxFileSizeBytes(kFileBytes);
    const auto stream = TsPackets(static_cast<int>((kFileBytes + (1 << 20)) / 188), 188);
    TestProcess killed;
    ASSERT_TRUE(killed.Start(
        [&] {
            // The second file is made from the spare; the recording dies in it.
            if (!Begin() || !WaitUntil([&] { return SpareReady(); }, 10s))
                return 1;
            Commit(Buffer(), stream.data(), kFileBytes, 64 * 1024);
            Passes();
            Commit(Buffer(), stream.data() + kFileBytes, stream.size() - kFileBytes, 64 * 1024);
            Passes();
            ::raise(SIGKILL);
            return 2;
        },
        dir.file("killed.log")));
    ASSERT_TRUE(killed.WaitForExit(30s));
    ASSERT_EQ(killed.EndSignal(), SIGKILL) << killed.Output();
    const Space left = SpaceOf(File(2));
    ASSERT_GT(left.allocated, left.size + (1 << 20)) << "the killed file kept no pages past its end";

    // A file another recording holds, and one of another series, keep theirs.
    const auto withPagesPastItsEnd = [](const std::string& name) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << name;
        EXPECT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 2 << 20), 0);
        EXPECT_EQ(::write(fd, "0123456789", 10), 10);
        return fd;
    };
    const int held = withPagesPastItsEnd(File(7));
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &range), 0);
    ::close(withPagesPastItsEnd(tmpfs->file("other_20240131_120000_00001.ts")));

    ASSERT_TRUE(Begin());
    const Space trimmed = SpaceOf(File(2));
    EXPECT_EQ(trimmed.size, left.size);
    EXPECT_LE(trimmed.allocated, (trimmed.size + static_cast<std::int64_t>(kPage) - 1) / kPage * kPage);
    EXPECT_EQ(ReadAll(File(2)),
              std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(ReadAll(File(1)).size()),
                                        stream.begin() + static_cast<std::ptrdiff_t>(ReadAll(File(1)).size()) +
                                            trimmed.size));
    EXPECT_GE(SpaceOf(File(7)).allocated, 2 << 20) << "a held file is left as it is";
    EXPECT_GE(SpaceOf(tmpfs->file("other_20240131_120000_00001.ts")).allocated, 2 << 20);
    ::close(held);
}

} // namespace
