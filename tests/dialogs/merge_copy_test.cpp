// The byte-for-byte join behind the merge dialog, on real files.
#include "MergeCopy.h"
#include "support/QtTestApp.h"
#include "support/TestTime.h"
#include "common/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class MergeCopyTest : public ::testing::Test {
protected:
    std::string dir = testing_support::MakeTempDir().toStdString() + "/";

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
    struct Case {
        std::vector<std::string> sources;
        std::string target;
        int result;
    };
    for (const Case& c2 : {Case{{a, empty, c}, dir + "m.ts", kMergeSourceEmpty},
                           Case{{a, dir + "missing.ts"}, dir + "m.ts", kMergeSourceOpenFailed},
                           Case{{a, c}, dir + "no/such/folder/m.ts", kMergeCreateFailed}}) {
        EXPECT_EQ(MergeFilesInto(c2.sources, c2.target, {}), c2.result) << c2.target;
        EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ts", "b.ts", "c.ts"}));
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
