// test-label: threads
// The recording road end to end: record-harness runs the real engine on the
// simulated adapters, vorez-sim checks what it wrote.
#include "common/Files.h"
#include "support/TestSupport.h"
#include "support/WorkerHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace testsupport;
using testing::HasSubstr;

namespace {

std::string Describe(const HarnessRun& r) { return "stdout:\n" + r.out + "stderr:\n" + r.err; }

struct KindCase {
    const char* port;
    const char* extension;
};

TEST(E2eRecording, EveryInputKindOfTheBuiltInSetIsRecordedIntact)
{
    const KindCase cases[] = {
        {"4702145000:1", ".ts"},  // ASI
        {"4702145000:2", ".ts"},  // ASI, 204-byte packets
        {"4702145000:3", ".ts"},  // SPI
        {"4702154000:1", ".sdi"}, // SD-SDI
        {"4702154000:2", ".sdi"}, // HD-SDI
        {"4702154000:3", ".sdi"}, // 3G-SDI
        {"4700235000:1", ".ts"},  // DVB-T
        {"4702131000:1", ".ts"},  // DVB-T2
        {"4702138000:1", ".ts"},  // DVB-C2
        {"4702138000:2", ".ts"},  // ISDB-T
        {"4702138000:3", ".iq"},  // IQ samples
        {"4702138000:4", ".eti"}, // DAB ensemble
        {"4700234000:1", ".ts"},  // ATSC
        {"4702137000:1", ".ts"},  // DVB-S2
        {"4702180000:1", ".ts"},  // encoder
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const std::string rec = dir.slash() + "kind" + std::string(c.port).replace(10, 1, "_");
        std::filesystem::create_directory(rec);
        const HarnessRun r =
            RunHarness(dir.path(), {"--port", c.port, "--fast", "--bytes", "6000000", "--record-file", rec + "/rec"});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        ASSERT_EQ(r.files.size(), 1u) << Describe(r);
        EXPECT_EQ(r.files[0].path, rec + "/rec" + c.extension);
        EXPECT_GE(r.files[0].size, 6000000u);
        // The counters leave out the SDI file header (48 or 54 bytes).
        const std::uint64_t header = std::string(c.extension) == ".sdi" ? r.files[0].size - r.stoppedCurrent : 0;
        EXPECT_TRUE(header == 0 || header == 48 || header == 54) << header;
        EXPECT_EQ(r.stoppedCurrent + header, r.files[0].size);
        EXPECT_EQ(r.stoppedEarlier, 0u);
        const VerifyResult v = VerifyWithTool(r.files[0].path);
        EXPECT_EQ(v.exitCode, 0) << v.report;
        std::filesystem::remove_all(rec);
    }
}

// Position in the simulated stream of a 188-byte transport-stream file's
// first packet: the sequence number of its first numbered packet less that
// packet's place in the file; -1 when it has none.
std::int64_t StreamStart(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> p(188);
    for (std::int64_t i = 0; in.read(reinterpret_cast<char*>(p.data()), 188); ++i) {
        if (p[0] == 0x47 && p[4] == 'K' && p[5] == 'v' && p[6] == 's' && p[7] == 'q') {
            std::int64_t seq = 0;
            for (int b = 8; b < 16; ++b)
                seq = seq << 8 | p[b];
            return seq - i;
        }
    }
    return -1;
}

// Files of a series in the order of their index, each intact, each going on
// where the one before it ended.
void ExpectContiguousSeries(const std::vector<HarnessFile>& files)
{
    std::int64_t next = -1;
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        const VerifyResult v = VerifyWithTool(f.path);
        EXPECT_EQ(v.exitCode, 0) << v.report;
        const std::int64_t start = StreamStart(f.path);
        if (next >= 0) {
            EXPECT_EQ(start, next);
        }
        EXPECT_EQ(f.size % 188, 0u);
        next = start + static_cast<std::int64_t>(f.size / 188);
    }
}

TEST(E2eRecording, SeriesDeletionByCountKeepsTheNewestFiles)
{
    testsupport::TempDir dir;
    const HarnessRun r =
        RunHarness(dir.path(), {"--mode", "size", "--option", "multiple", "--size-mb", "2", "--max-files", "3",
                                "--delete", "count", "--bytes", "20000000", "--record-file", dir.slash() + "news.ts"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // Three finished files and the one that was being written.
    ASSERT_EQ(r.files.size(), 4u) << Describe(r);
    std::uint64_t total = 0;
    for (const auto& f : r.files) {
        EXPECT_THAT(f.path, testing::MatchesRegex(".*/news_[0-9]{8}_[0-9]{6}_[0-9]{5}\\.ts"));
        total += f.size;
    }
    // The deleted files are taken off the earlier files' count, also those
    // that the file manager (a low-priority thread) deleted after the stop.
    EXPECT_EQ(r.earlierAfterDeletions + r.stoppedCurrent, total) << Describe(r);
    std::vector<HarnessFile> byIndex = r.files;
    std::sort(byIndex.begin(), byIndex.end(), [](const HarnessFile& a, const HarnessFile& b) {
        return a.path.substr(a.path.size() - 8) < b.path.substr(b.path.size() - 8);
    });
    const std::string lastIndex = byIndex.back().path.substr(byIndex.back().path.size() - 8, 5);
    EXPECT_GE(std::stoi(lastIndex), 9);
    ExpectContiguousSeries(byIndex);
}

TEST(E2eRecording, SeriesDeletionByAgeRemovesOnlyOldFilesOfTheSeries)
{
    testsupport::TempDir dir;
    const std::string old1 = dir.slash() + "news_20200101_000000_00007.ts";
    const std::string old2 = dir.slash() + "news_20200102_120000_00008.ts";
    const std::string foreign = dir.slash() + "other_20200101_000000_00001.ts";
    const std::string lookalike = dir.slash() + "news_extra_20200101_000000_00001.ts";
    for (const auto& p : {old1, old2, foreign, lookalike})
        std::ofstream(p) << "old";
    const HarnessRun r =
        RunHarness(dir.path(), {"--mode", "size", "--option", "multiple", "--size-mb", "1", "--delete", "age",
                                "--age-hours", "1", "--bytes", "3000000", "--record-file", dir.slash() + "news"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_FALSE(testsupport::FileExists(old1));
    EXPECT_FALSE(testsupport::FileExists(old2));
    EXPECT_TRUE(testsupport::FileExists(foreign));
    EXPECT_TRUE(testsupport::FileExists(lookalike));
    std::vector<HarnessFile> own;
    for (const auto& f : r.files)
        if (f.path.find("/news_2020") == std::string::npos && f.path.find("/news_") != std::string::npos &&
            f.path.find("extra") == std::string::npos)
            own.push_back(f);
    EXPECT_GE(own.size(), 3u) << Describe(r);
    ExpectContiguousSeries(own);
}

TEST(E2eRecording, WrappedLoopFileIsPutBackIntoTimeOrder)
{
    testsupport::TempDir dir;
    {
        SCOPED_TRACE("transport stream");
        const HarnessRun r =
            RunHarness(dir.path(), {"--mode", "size", "--option", "single", "--loop", "--size-mb", "2", "--fast",
                                    "--bytes", "9000000", "--record-file", dir.slash() + "loop"});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        ASSERT_EQ(r.files.size(), 1u) << Describe(r); // no ".temp" left behind
        EXPECT_EQ(r.files[0].path, dir.slash() + "loop.ts");
        EXPECT_LE(r.files[0].size, 2u * 1048576 + 188);
        EXPECT_GE(r.files[0].size, 2u * 1048576 - 2 * 188);
        const VerifyResult v = VerifyWithTool(r.files[0].path);
        EXPECT_EQ(v.exitCode, 0) << v.report;
        // It holds the newest data: about the last two MiB of the run.
        EXPECT_GT(v.first, 9000000 / 188 - 2 * 1048576 / 188 - 10);
        std::filesystem::remove(r.files[0].path);
    }
    {
        SCOPED_TRACE("SDI, behind its header");
        const HarnessRun r =
            RunHarness(dir.path(), {"--port", "4702154000:1", "--mode", "size", "--loop", "--size-mb", "4", "--fast",
                                    "--bytes", "12000000", "--record-file", dir.slash() + "loop"});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        ASSERT_EQ(r.files.size(), 1u) << Describe(r);
        EXPECT_EQ(r.files[0].path, dir.slash() + "loop.sdi");
        const VerifyResult v = VerifyWithTool(r.files[0].path);
        EXPECT_EQ(v.exitCode, 0) << v.report;
        EXPECT_GT(v.first, 0) << "an earlier lap was overwritten";
    }
}

// An alarm that reaches only the log (here: the re-ordering cannot create
// its copy, as on a full disk) makes the run as unclean as a message box.
TEST(E2eRecording, ARunWithAnAlarmIsNotClean)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.slash() + "loop.ts.temp");
    const HarnessRun r =
        RunHarness(dir.path(), {"--mode", "size", "--option", "single", "--loop", "--size-mb", "1", "--fast", "--bytes",
                                "3000000", "--record-file", dir.slash() + "loop"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_GE(r.alarms, 1) << Describe(r);
    EXPECT_NE(r.out.find("result failed"), std::string::npos) << Describe(r);
}

// Two recorders share a log folder: the second, refused the record file the
// first is recording into, writes its alarms into the log while the first
// runs. The first, sound, run is judged by its own lines only.
TEST(E2eRecording, AnotherRecordersAlarmsInTheSharedLogDoNotCountForTheRun)
{
    testsupport::TempDir dir;
    const std::string rec = dir.slash() + "rec";
    HarnessProcess first;
    ASSERT_TRUE(first.Start(dir.path(), {"--seconds", "600", "--record-file", rec}));
    ASSERT_TRUE(first.WaitForOutput("started", std::chrono::seconds(60)));
    const HarnessRun second = RunHarness(dir.path(), {"--seconds", "1", "--record-file", rec});
    EXPECT_EQ(second.exitCode, 1) << Describe(second);
    EXPECT_FALSE(second.started) << Describe(second);
    EXPECT_GE(second.alarms, 1) << Describe(second);
    const std::string log = testsupport::ReadUtf16LeFile(dir.slash() + "KelvraLog.txt");
    EXPECT_EQ(testsupport::CountOccurrences(log, " ALAR : "), second.alarms) << log;

    first.Signal(SIGTERM);
    const HarnessRun r = first.Finish();
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.alarms, 0) << Describe(r);
    EXPECT_THAT(r.out, HasSubstr("result clean"));
    ASSERT_EQ(r.files.size(), 1u) << Describe(r);
    EXPECT_EQ(VerifyWithTool(r.files[0].path).exitCode, 0);
}

TEST(E2eRecording, OnlyTheFilesTheRunWroteAreListed)
{
    testsupport::TempDir dir;
    const std::string earlierSeries = dir.slash() + "rec_20200101_000000_00001.ts";
    for (const auto& p : {earlierSeries, dir.slash() + "other.ts", dir.slash() + "notes.txt"})
        std::ofstream(p) << "before the run";
    std::ofstream(dir.slash() + "rec.ts") << "overwritten by the run";
    const HarnessRun r = RunHarness(dir.path(), {"--bytes", "500000", "--record-file", dir.slash() + "rec"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    ASSERT_EQ(r.files.size(), 1u) << Describe(r);
    EXPECT_EQ(r.files[0].path, dir.slash() + "rec.ts");
    EXPECT_TRUE(testsupport::FileExists(earlierSeries));
}

struct OptionCase {
    std::vector<std::string> args;
    int exitCode;
    const char* says; // in the output
};

TEST(E2eRecording, BadOptionsAreRefusedBeforeTheWorkerStartsAndHelpIsNoError)
{
    const std::vector<OptionCase> cases = {
        {{"--help"}, 0, "usage: record-harness"},
        {{"--seconds", "inf"}, 2, "--seconds needs"},
        {{"--seconds", "nan"}, 2, "--seconds needs"},
        {{"--seconds", "1e999"}, 2, "--seconds needs"},
        {{"--port", "1:1"}, 1, "no such input port"},
        {{"--record-file", "/tmp/" + std::string(5000, 'a') + ".ts"}, 2, "--record-file is too long: 5008 characters"},
        {{"--record-file", "/tmp/"}, 2, "--record-file needs a file name"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        testsupport::TempDir dir;
        std::vector<std::string> args = {"--record-file", dir.slash() + "rec"};
        args.insert(args.end(), c.args.begin(), c.args.end()); // a later --record-file holds
        const HarnessRun r = RunHarness(dir.path(), args);
        EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << Describe(r);
        // Nothing was started: no reception, no log (also none in the
        // current folder), no record file.
        EXPECT_EQ(r.err.find("status:"), std::string::npos) << Describe(r);
        EXPECT_FALSE(testsupport::FileExists(dir.slash() + "KelvraLog.txt"));
        EXPECT_FALSE(testsupport::FileExists(dir.slash() + "rec.ts"));
    }
}

// A port that delivers as fast as it is read must not run tens of MiB past
// the bytes asked for: the run ends with the first reads past them.
TEST(E2eRecording, AFastRunStopsAtTheBytesAskedFor)
{
    struct Case {
        const char* port;
        std::uint64_t bytes;
        const char* extension;
    };
    const std::vector<Case> cases = {{"4702145000:1", 1000000, ".ts"}, {"4702138000:3", 6000000, ".iq"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        testsupport::TempDir dir;
        const HarnessRun r = RunHarness(dir.path(), {"--port", c.port, "--fast", "--bytes", std::to_string(c.bytes),
                                                     "--record-file", dir.slash() + "rec"});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        ASSERT_EQ(r.files.size(), 1u) << Describe(r);
        EXPECT_EQ(r.files[0].path, dir.slash() + "rec" + c.extension);
        EXPECT_GE(r.files[0].size, c.bytes);
        EXPECT_LE(r.files[0].size, c.bytes + c.bytes / 10) << Describe(r);
    }
}

TEST(E2eRecording, NoAdapterAnswersTheStartWithAFailure)
{
    testsupport::TempDir dir;
    const std::string config = dir.slash() + "none.conf";
    std::ofstream(config) << "[simulator]\ndriver-compatible = yes\n";
    std::filesystem::create_directory(dir.slash() + "r");
    const HarnessRun r =
        RunHarness(dir.path(), {"--record-file", dir.slash() + "r/rec"}, {"VOREZ_SIM_CONFIG=" + config});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_FALSE(r.started);
    EXPECT_THAT(r.out, HasSubstr("start failed"));
    EXPECT_THAT(r.out, HasSubstr("stopped 0 0"));
    EXPECT_THAT(r.err, HasSubstr("status: Recording failed to start. Check log file for details"));
    EXPECT_TRUE(r.files.empty()) << Describe(r);
}

TEST(E2eRecording, RefusedPidExpressionIsShownAndNothingIsRecorded)
{
    testsupport::TempDir dir;
    const HarnessRun r =
        RunHarness(dir.path(), {"--pid-filter", "100 8192", "--fast", "--record-file", dir.slash() + "rec"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_THAT(r.err, HasSubstr("box: Not a correct expression!"));
    EXPECT_FALSE(r.started);
    EXPECT_TRUE(r.files.empty()) << Describe(r);
}

TEST(E2eRecording, DurationSeriesSplitsEachPeriod)
{
    testsupport::TempDir dir;
    const HarnessRun r = RunHarness(dir.path(), {"--mode", "duration", "--duration", "1", "--option", "multiple",
                                                 "--seconds", "3.5", "--record-file", dir.slash() + "dur"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_GE(r.files.size(), 3u) << Describe(r);
    EXPECT_LE(r.files.size(), 5u) << Describe(r);
    std::uint64_t total = 0;
    for (const auto& f : r.files)
        total += f.size;
    EXPECT_EQ(r.stoppedEarlier + r.stoppedCurrent, total);
    ExpectContiguousSeries(r.files);
}

} // namespace
