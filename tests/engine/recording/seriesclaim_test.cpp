// test-label: threads
// Two programs on one series (the same folder and base name): the second is
// refused while the first records, so that neither deletes the other's files
// by its count, and the series is free again once the first has ended, also
// when it was killed. The claim's file is the only thing the claim removes.
#include "support/WorkerHarness.h"

#include "common/Files.h"
#include "common/PlantedLinks.h"
#include "common/TempDir.h"
#include "engine/recording/SeriesClaim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

std::string Describe(const HarnessRun& r) { return "stdout:\n" + r.out + "stderr:\n" + r.err; }

class SeriesOfTwoPrograms : public ::testing::Test {
protected:
    // A 1 MiB series that keeps 4 files by count, for seconds.
    std::vector<std::string> Series(const char* seconds) const
    {
        return {
            "--mode", "size",      "--option", "multiple",      "--size-mb",        "1", "--max-files", "4", "--delete",
            "count",  "--seconds", seconds,    "--record-file", dir.slash() + "rec"};
    }
    bool ClaimLeft() const { return std::filesystem::exists(SeriesClaim::PathOf(dir.path(), "rec")); }

    TempDir dir;
};

TEST_F(SeriesOfTwoPrograms, TheSecondIsRefusedWhileTheFirstRecords)
{
    HarnessProcess first;
    ASSERT_TRUE(first.Start(dir.path(), Series("600")));
    ASSERT_TRUE(first.WaitForOutput("started", 60s));
    ASSERT_TRUE(ClaimLeft());

    const HarnessRun second = RunHarness(dir.path(), Series("1"));
    EXPECT_EQ(second.exitCode, 1) << Describe(second);
    EXPECT_FALSE(second.started) << Describe(second);
    EXPECT_THAT(second.out, testing::HasSubstr("start failed")) << Describe(second);

    first.Signal(SIGTERM);
    const HarnessRun r = first.Finish();
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    ASSERT_FALSE(r.files.empty()) << Describe(r);
    EXPECT_LE(r.files.size(), 5u) << Describe(r); // the count's 4 and the one being written
    for (const HarnessFile& f : r.files)
        EXPECT_EQ(VerifyWithTool(f.path).exitCode, 0) << f.path;
    EXPECT_FALSE(ClaimLeft());

    // Once the first has ended, the series is free.
    const HarnessRun third = RunHarness(dir.path(), Series("1"));
    EXPECT_EQ(third.exitCode, 0) << Describe(third);
    EXPECT_TRUE(third.started) << Describe(third);
}

TEST_F(SeriesOfTwoPrograms, AKilledRecorderLeavesNoClaimThatRefusesTheNext)
{
    HarnessProcess killed;
    ASSERT_TRUE(killed.Start(dir.path(), Series("600")));
    ASSERT_TRUE(killed.WaitForOutput("started", 60s));
    killed.Signal(SIGKILL);
    killed.Finish();
    EXPECT_TRUE(ClaimLeft()); // the file, with nobody's lock on it

    const HarnessRun next = RunHarness(dir.path(), Series("1"));
    EXPECT_EQ(next.exitCode, 0) << Describe(next);
    EXPECT_TRUE(next.started) << Describe(next);
    EXPECT_FALSE(ClaimLeft());
}

TEST(SeriesClaimFile, AFileOfItsNameThatHoldsSomethingIsLeftAlone)
{
    TempDir dir;
    const std::string path = SeriesClaim::PathOf(dir.path(), "rec");
    testsupport::WriteFile(path, "someone's notes");
    {
        SeriesClaim claim;
        const SeriesClaim::Taken taken = claim.Take(dir.path(), "rec");
        EXPECT_FALSE(taken.refused);
        EXPECT_FALSE(taken.abandoned); // not a claim left by a run
        SeriesClaim second;
        EXPECT_TRUE(second.Take(dir.slash(), "rec").refused);
    }
    EXPECT_EQ(testsupport::ReadFile(path), "someone's notes");
}

// In a group folder another member puts its link to a private folder of
// root's in place of the record folder, before a claim or while one is held:
// the claim is neither made nor removed there.
TEST(SeriesClaimFile, IsMadeAndRemovedOnlyInTheFolderAsTheSeriesReachesIt)
{
    if (!CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    TempDir dir;
    const std::string team = dir.file("team");
    ASSERT_TRUE(MakeGroupFolder(team));
    const std::string record = team + "/rec", moved = team + "/rec.moved", secret = dir.file("private");
    ASSERT_EQ(::mkdir(secret.c_str(), 0700), 0);
    const std::string secretClaim = SeriesClaim::PathOf(secret, "s");

    // Before: the link is refused and names its owner.
    ASSERT_TRUE(PlantLink(secret, record, kNobodyUid));
    {
        SeriesClaim claim;
        const SeriesClaim::Taken taken = claim.Take(record, "s");
        EXPECT_FALSE(taken.refused);
        EXPECT_THAT(taken.unusable, testing::HasSubstr("the link " + record)) << taken.unusable;
        EXPECT_FALSE(std::filesystem::exists(secretClaim));
    }

    // While held: the release removes the claim where it was made.
    ASSERT_EQ(std::remove(record.c_str()), 0);
    ASSERT_EQ(::mkdir(record.c_str(), 0755), 0);
    {
        SeriesClaim claim;
        const SeriesClaim::Taken taken = claim.Take(record, "s");
        ASSERT_TRUE(taken.unusable.empty()) << taken.unusable;
        ASSERT_EQ(std::rename(record.c_str(), moved.c_str()), 0);
        ASSERT_TRUE(PlantLink(secret, record, kNobodyUid));
        testsupport::WriteFile(secretClaim, ""); // root's own file of that name
    }
    EXPECT_TRUE(std::filesystem::exists(secretClaim)) << "root's file was removed through the link";
    EXPECT_FALSE(std::filesystem::exists(SeriesClaim::PathOf(moved, "s"))) << "the claim was left behind";
}

} // namespace
