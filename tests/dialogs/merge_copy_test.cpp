// The byte-for-byte join behind the merge dialog, on real files.
#include "MergeCopy.h"
#include "support/QtTestApp.h"
#include "support/TestTime.h"
#include "common/FileSizeLimit.h"
#include "common/Files.h"
#include "common/KilledWriter.h"
#include "os/TempFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

class MergeCopyTest : public ::testing::Test {
protected:
    std::string dir = testsupport::MakeTempDir().toStdString() + "/";

    std::string Make(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MergeCopyTest, JoinsTheFilesInOrderWithNothingBetween)
{
    const auto a = Make("a.ts", std::string("\x47\0\x01", 3));
    const auto b = Make("b.ts", "second");
    MergeOptions small;
    small.pieceBytes = 2; // several pieces per file
    ASSERT_EQ(MergeFilesInto({a, b}, dir + "out.ts", small), kMergeOk);
    EXPECT_EQ(testsupport::ReadFile(dir + "out.ts"), std::string("\x47\0\x01", 3) + "second");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ts", "b.ts", "out.ts"}));
}

TEST_F(MergeCopyTest, ProgressShowsEveryPieceAndEndsAtAHundred)
{
    // 25 MiB in 10 MiB pieces: 0, 40, 80, then 100; 20 MiB ends with a read of nothing.
    const std::string big(25u << 20, 'x');
    const auto a = Make("a.ts", big);
    const auto b = Make("b.ts", std::string(20u << 20, 'y'));
    std::vector<std::tuple<int, int, double>> seen;
    MergeOptions o;
    o.progress = [&](int f, int n, double p) { seen.emplace_back(f, n, p); };
    ASSERT_EQ(MergeFilesInto({a, b}, dir + "m.ts", o), kMergeOk);
    const std::vector<std::tuple<int, int, double>> expected = {
        {1, 2, 0.0}, {1, 2, 40.0}, {1, 2, 80.0}, {1, 2, 100.0}, {2, 2, 0.0}, {2, 2, 50.0}, {2, 2, 100.0}, {2, 2, 100.0},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(fs::file_size(dir + "m.ts"), (45u << 20));
    EXPECT_EQ(testsupport::ReadFile(dir + "m.ts"), big + std::string(20u << 20, 'y'));
}

TEST_F(MergeCopyTest, AFailureLeavesNoMergedFile)
{
    const auto a = Make("a.ts", "aaaa");
    const auto empty = Make("b.ts", "");
    const auto c = Make("c.ts", "cccc");
    // Nothing but a regular file is read: a FIFO would wait for a writer.
    ASSERT_EQ(::mkfifo((dir + "fifo.ts").c_str(), 0600), 0);
    fs::create_directory(dir + "folder.ts");
    struct Case {
        std::vector<std::string> sources;
        std::string target;
        int result;
    };
    for (const Case& c2 : {Case{{a, empty, c}, dir + "m.ts", kMergeSourceEmpty},
                           Case{{a, dir + "missing.ts"}, dir + "m.ts", kMergeSourceOpenFailed},
                           Case{{a, dir + "fifo.ts"}, dir + "m.ts", kMergeSourceOpenFailed},
                           Case{{a, dir + "folder.ts"}, dir + "m.ts", kMergeSourceOpenFailed},
                           Case{{a, "/dev/zero"}, dir + "m.ts", kMergeSourceOpenFailed},
                           Case{{a, c}, dir + "no/such/folder/m.ts", kMergeCreateFailed}}) {
        EXPECT_EQ(MergeFilesInto(c2.sources, c2.target, {}), c2.result) << c2.sources.back() << " " << c2.target;
        EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ts", "b.ts", "c.ts", "fifo.ts", "folder.ts"}));
    }
}

TEST_F(MergeCopyTest, AFullDiskIsAFailureAndLeavesNoPartialFile)
{
    const auto a = Make("a.ts", std::string(3000, 'a'));
    const auto b = Make("b.ts", std::string(3000, 'b'));
    MergeOptions o;
    o.pieceBytes = 1000;
    std::size_t room = 4500; // the disk fills during the second file
    o.write = [&room](const char* data, std::size_t size, std::FILE* out) {
        const std::size_t n = std::min(size, room);
        room -= n;
        return std::fwrite(data, 1, n, out);
    };
    EXPECT_EQ(MergeFilesInto({a, b}, dir + "m.ts", o), kMergeCreateFailed);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ts", "b.ts"}));
}

TEST_F(MergeCopyTest, ADiskThatFillsDuringTheCopyIsAFailureAndLeavesNoPartialFile)
{
    const auto a = Make("a.ts", std::string(40000, 'a'));
    const auto b = Make("b.ts", std::string(40000, 'b'));
    int result = kMergeOk;
    {
        const testsupport::FileSizeLimit full(64 * 1024);
        result = MergeFilesInto({a, b}, dir + "m.ts", {});
    }
    EXPECT_EQ(result, kMergeCreateFailed);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ts", "b.ts"}));
    // With room again the same merge succeeds.
    ASSERT_EQ(MergeFilesInto({a, b}, dir + "m.ts", {}), kMergeOk);
    EXPECT_EQ(fs::file_size(dir + "m.ts"), 80000u);
}

// How the merged file takes its name on each kind of file system: a hard
// link; without hard links (FAT, many SMB shares) a rename that never
// replaces; without that either, the merge written under its name, made
// exclusively. Never over a file that takes the name during the copy, and
// nothing is left behind by a failure.
TEST_F(MergeCopyTest, TheMergedFileTakesItsNameWithoutHardLinksAndNeverReplacesAFile)
{
    const auto a = Make("a.ts", std::string(3000, 'a'));
    const auto b = Make("b.ts", std::string(2000, 'b'));
    const auto empty = Make("e.ts", "");
    struct Case {
        const char* what;
        int linkErrno;   // 0: links work
        int renameErrno; // 0: rename without replacing works
        bool sourceFails;
        bool nameTakenDuringCopy;
        int result;
        bool writtenUnderTheName; // the target exists while the copy runs
    };
    const Case cases[] = {
        {"hard links", 0, 0, false, false, kMergeOk, false},
        {"no hard links (EPERM)", EPERM, 0, false, false, kMergeOk, false},
        {"no hard links (EOPNOTSUPP)", EOPNOTSUPP, 0, false, false, kMergeOk, false},
        {"neither (EINVAL)", EPERM, EINVAL, false, false, kMergeOk, true},
        {"neither (ENOSYS)", EOPNOTSUPP, ENOSYS, false, false, kMergeOk, true},
        {"a link that fails otherwise", EIO, 0, false, false, kMergeCreateFailed, false},
        {"rename, failing source", EPERM, 0, true, false, kMergeSourceEmpty, false},
        {"written under the name, failing source", EPERM, EINVAL, true, false, kMergeSourceEmpty, true},
        {"hard links, name taken during the copy", 0, 0, false, true, kMergeCreateFailed, false},
        {"rename, name taken during the copy", EPERM, 0, false, true, kMergeCreateFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir + "m.ts";
        MergeOptions o;
        o.pieceBytes = 1000;
        int renames = 0;
        o.link = [&](int folder, const char* from, const char* to) {
            if (c.linkErrno == 0)
                return ::linkat(folder, from, folder, to, 0);
            errno = c.linkErrno;
            return -1;
        };
        o.renameNoReplace = [&](int folder, const char* from, const char* to) {
            ++renames;
            if (c.renameErrno == 0)
                return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
            errno = c.renameErrno;
            return -1;
        };
        std::vector<std::string> during;
        o.progress = [&](int file, int, double percent) {
            if (file == 2 && percent > 0 && during.empty()) {
                during = Listing();
                if (c.nameTakenDuringCopy)
                    Make("m.ts", "theirs");
            }
        };
        const auto sources = c.sourceFails ? std::vector<std::string>{a, empty} : std::vector<std::string>{a, b};
        EXPECT_EQ(MergeFilesInto(sources, target, o), c.result);
        if (c.result == kMergeOk || c.nameTakenDuringCopy) {
            const bool named = std::find(during.begin(), during.end(), "m.ts") != during.end();
            EXPECT_EQ(named, c.writtenUnderTheName);
            EXPECT_EQ(during.size(), 4u) << "the sources and one file being written";
        }
        std::vector<std::string> expected = {"a.ts", "b.ts", "e.ts"};
        if (c.result == kMergeOk || c.nameTakenDuringCopy)
            expected.push_back("m.ts");
        EXPECT_EQ(Listing(), expected);
        if (c.result == kMergeOk) {
            EXPECT_EQ(testsupport::ReadFile(target), std::string(3000, 'a') + std::string(2000, 'b'));
        }
        if (c.nameTakenDuringCopy) {
            EXPECT_EQ(testsupport::ReadFile(target), "theirs");
        }
        EXPECT_EQ(renames > 0, c.linkErrno == EPERM || c.linkErrno == EOPNOTSUPP);
        fs::remove(target);
    }
}

// A source is read to the size it had: one that shrinks meanwhile is a
// source that could not be read, not a short success.
TEST_F(MergeCopyTest, ASourceThatShrinksDuringTheCopyIsAFailure)
{
    const auto a = Make("a.ts", std::string(3000, 'a'));
    const auto b = Make("b.ts", std::string(3000, 'b'));
    MergeOptions o;
    o.pieceBytes = 1000;
    o.progress = [&](int file, int, double percent) {
        if (file == 2 && percent > 0)
            fs::resize_file(b, 1500);
    };
    EXPECT_EQ(MergeFilesInto({a, b}, dir + "m.ts", o), kMergeSourceOpenFailed);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ts", "b.ts"}));
}

// Every call of umask in this program comes here.
std::atomic<int> umaskCalls{0};

} // namespace

extern "C" mode_t umask(mode_t mask) noexcept
{
    ++umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

// Other threads create files while a merge runs: the mask for new files is
// never changed under them, and the merged file is made by it.
TEST_F(MergeCopyTest, AMergeLeavesTheMaskForNewFilesAlone)
{
    const mode_t previous = ::umask(027);
    umaskCalls = 0;
    const auto a = Make("a.ts", "aaaa");
    const auto b = Make("b.ts", "bbbb");
    const int result = MergeFilesInto({a, b}, dir + "m.ts", {});
    const int calls = umaskCalls;
    ::umask(previous);
    ASSERT_EQ(result, kMergeOk);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(fs::status(dir + "m.ts").permissions(), fs::perms(0640));
}

// What merges killed half-way left beside the merged file goes at the next
// merge into the folder; a merge that runs, and files of other names, stay.
TEST_F(MergeCopyTest, CopiesLeftByKilledMergesAreRemovedAtTheNextMerge)
{
    ASSERT_TRUE(testsupport::LeaveTempOfKilledWriter(dir + "mergedFile_20250614_203000.ts"));
    std::string running;
    const int runningFd = os::CreateTempAt(AT_FDCWD, dir + "mergedFile_20250614_203001_2.iq", 0666, &running);
    ASSERT_GE(runningFd, 0);
    Make("mergedFile_x.ts.kelvra-Ab12Cd", "mine");
    Make("a.ts.kelvra-Ab12Cd", "mine");
    const auto a = Make("a.ts", "aaaa");
    const auto b = Make("b.ts", "bbbb");
    ASSERT_EQ(Listing().size(), 6u);
    ASSERT_EQ(MergeFilesInto({a, b}, dir + "m.ts", {}), kMergeOk);
    std::vector<std::string> expected = {"a.ts",
                                         "a.ts.kelvra-Ab12Cd",
                                         "b.ts",
                                         "m.ts",
                                         "mergedFile_x.ts.kelvra-Ab12Cd",
                                         running.substr(running.rfind('/') + 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
    ::close(runningFd);
}

// Sources of several GB: sparse files on a memory file system, whose holes
// cost neither memory nor disk, with marks at their ends and across the
// 4 GiB line. The merged stream is compared byte for byte as it is written
// and never reaches a disk.
class MergeLargeFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct statfs fsInfo {};
        char name[] = "/dev/shm/kelvra-merge-XXXXXX";
        if (statfs("/dev/shm", &fsInfo) != 0 || fsInfo.f_type != 0x01021994 || mkdtemp(name) == nullptr)
            GTEST_SKIP() << "no memory file system for sparse files";
        dir = std::string(name) + "/";
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // A sparse file of size bytes with marks at the given offsets; the marks
    // are also entered at offset + base in the expected stream.
    std::string MakeSparse(const std::string& name, std::uint64_t size,
                           const std::map<std::uint64_t, std::string>& marks, std::uint64_t base)
    {
        const std::string path = dir + name;
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
        for (const auto& [at, bytes] : marks) {
            EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
            expectedMarks[base + at] = bytes;
        }
        ::close(fd);
        return path;
    }
    // True when the piece at offset holds exactly the expected bytes.
    bool PieceIsExpected(std::uint64_t offset, const char* data, std::size_t size)
    {
        auto m = expectedMarks.lower_bound(offset > 64 ? offset - 64 : 0);
        while (m != expectedMarks.end() && m->first + m->second.size() <= offset)
            ++m;
        if (m == expectedMarks.end() || m->first >= offset + size) { // a hole throughout
            if (zeros.size() < size)
                zeros.assign(size, '\0');
            return std::memcmp(zeros.data(), data, size) == 0;
        }
        expected.assign(size, '\0');
        for (; m != expectedMarks.end() && m->first < offset + size; ++m)
            for (std::size_t i = 0; i < m->second.size(); ++i)
                if (m->first + i >= offset && m->first + i < offset + size)
                    expected[m->first + i - offset] = m->second[i];
        return std::memcmp(expected.data(), data, size) == 0;
    }

    std::string dir;
    std::map<std::uint64_t, std::string> expectedMarks;
    std::string expected;
    std::string zeros;
};

TEST_F(MergeLargeFilesTest, FilesOfSeveralGigabytesAreJoinedByteForByte)
{
    constexpr std::uint64_t kGiB = 1ull << 30;
    const std::uint64_t sizeA = 4 * kGiB + 3 * kMergePieceBytes + 5; // beyond 32 bits, not whole pieces
    const std::uint64_t sizeB = kGiB / 4 + 7;
    const auto a =
        MakeSparse("a.ts", sizeA, {{0, "first of a"}, {4 * kGiB - 4, "across 4 GiB"}, {sizeA - 6, "end a\n"}}, 0);
    const auto b = MakeSparse("b.ts", sizeB, {{0, "first of b"}, {sizeB - 6, "end b\n"}}, sizeA);

    std::uint64_t written = 0;
    std::size_t wrongPieces = 0;
    MergeOptions o;
    o.write = [&](const char* data, std::size_t size, std::FILE*) {
        if (!PieceIsExpected(written, data, size))
            ++wrongPieces;
        written += size;
        return size;
    };
    std::vector<std::pair<int, double>> progress;
    o.progress = [&](int file, int, double percent) { progress.emplace_back(file, percent); };
    ASSERT_EQ(MergeFilesInto({a, b}, dir + "m.ts", o), kMergeOk);
    EXPECT_EQ(written, sizeA + sizeB);
    EXPECT_EQ(wrongPieces, 0u);

    // The progress moves through each file from 0 to 100, one step per piece.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(1, 0.0));
    EXPECT_EQ(progress.back(), std::make_pair(2, 100.0));
    for (std::size_t i = 1; i < progress.size(); ++i) {
        if (progress[i].first == progress[i - 1].first) {
            EXPECT_GE(progress[i].second, progress[i - 1].second) << i;
        }
    }
    const auto pieces = [](std::uint64_t size) { return std::size_t(size / kMergePieceBytes + 1); };
    EXPECT_EQ(progress.size(), pieces(sizeA) + 1 + pieces(sizeB) + 1);
}

TEST_F(MergeCopyTest, TheNameNeverTakesAnExistingFileOrASource)
{
    const std::tm t = MergePressTime();
    const auto a = Make("a.ts", "a");
    EXPECT_EQ(MergeTargetName(a, ".ts", t, {a}), dir + "mergedFile_20250614_203000.ts");
    const auto earlier = Make("mergedFile_20250614_203000.ts", "earlier");
    EXPECT_EQ(MergeTargetName(earlier, ".ts", t, {earlier, a}), dir + "mergedFile_20250614_203000_2.ts");
    EXPECT_EQ(MergeTargetName(a, "", t, {a}), dir + "mergedFile_20250614_203000");

    const auto target = MergeTargetName(earlier, ".ts", t, {earlier, a});
    ASSERT_EQ(MergeFilesInto({a, earlier}, target, {}), kMergeOk);
    EXPECT_EQ(testsupport::ReadFile(earlier), "earlier");
    EXPECT_EQ(testsupport::ReadFile(target), "aearlier");
}

TEST_F(MergeCopyTest, TheExtensionComesFromTheFileNameOnly)
{
    EXPECT_EQ(MergeExtension("/rec/a.ts"), ".ts");
    EXPECT_EQ(MergeExtension("/rec/a.b.IQ"), ".IQ");
    EXPECT_EQ(MergeExtension("/rec.d/plain"), "");
    EXPECT_EQ(MergeExtension("plain"), "");
}

} // namespace
