// The recording road end to end: 4 GiB from a simulated ASI port in fast mode
// to files on /dev/shm (filtering off, PID replacement, keep-only, NULL
// dropping, a series split every 256 MiB), and a series of 256 MiB files on
// the work disk. Each recording runs between two runs of dd writing as much
// to the same place in 12 MiB blocks (with conv=fdatasync on the disk, since
// a recording ends only when its files are durable), so that the ratio to
// dd holds under a changing machine load.
//
// Each benchmark runs the program as a child process; the recorder's time is
// the one record-harness measures from the started to the stopped notice.
// Counters: bytes_per_second, dd_bytes_per_second, ratio_to_dd, target_ratio,
// peak_rss_over_buffer_MiB (the child's peak resident memory less the buffer
// it was given) and target_over_buffer_MiB. A summary at the end says which
// targets were met.
//
// Environment: KELVRA_BIN_DIR (where record-harness is), KELVRA_BENCH_BYTES
// (default 4 GiB), KELVRA_BENCH_DIR (default /dev/shm), KELVRA_BENCH_DISK_DIR
// (default: the build directory), KELVRA_BENCH_DISK_BYTES (default 1 GiB).

#include "common/ChildProcess.h"
#include "common/Tools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The buffer the tests use: side by side with other programs, the automatic
// size (a quarter of the memory, faulted in at start) would crowd them out.
constexpr std::int64_t kBufferMiB = 32;

std::int64_t TotalBytes()
{
    const char* v = std::getenv("KELVRA_BENCH_BYTES");
    return v && *v ? std::atoll(v) : std::int64_t{4} << 30;
}

std::string BenchDir()
{
    const char* v = std::getenv("KELVRA_BENCH_DIR");
    return v && *v ? v : "/dev/shm";
}

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    long peakRssKiB = 0;
    std::string out;
};

// Runs argv with standard output into a file; times it and takes its peak RSS.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& outFile)
{
    ChildRun r;
    const auto start = std::chrono::steady_clock::now();
    testsupport::TestProcess child;
    if (!child.Start(argv, outFile, "/dev/null"))
        return r;
    child.WaitForExit(std::chrono::hours(1));
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = child.Stop();
    r.peakRssKiB = child.Usage().ru_maxrss;
    r.out = child.Output();
    return r;
}

constexpr double kMemoryTargetMiB = 32;

std::string DiskDir()
{
    const char* v = std::getenv("KELVRA_BENCH_DISK_DIR");
    if (v && *v)
        return v;
    return testsupport::ToolPath("..");
}

std::int64_t DiskBytes()
{
    const char* v = std::getenv("KELVRA_BENCH_DISK_BYTES");
    return v && *v ? std::atoll(v) : std::int64_t{1} << 30;
}

struct Target {
    std::string where; // directory of the files
    std::int64_t bytes;
    bool durable; // dd waits for the disk too
};

// dd's rate for as many bytes, in 12 MiB blocks, into dir; 0 when it failed.
double DdBytesPerSecond(const Target& t)
{
    const std::string target = t.where + "/kelvra-bench-dd";
    const std::int64_t blocks = (t.bytes + (12 << 20) - 1) / (12 << 20);
    std::vector<std::string> argv = {"/bin/dd", "if=/dev/zero", "of=" + target, "bs=12M",
                                     "count=" + std::to_string(blocks)};
    if (t.durable)
        argv.push_back("conv=fdatasync");
    const ChildRun r = RunChild(argv, target + ".out");
    std::filesystem::remove(target);
    std::filesystem::remove(target + ".out");
    return r.exitCode == 0 ? static_cast<double>(blocks * (12 << 20)) / r.seconds : 0;
}

struct Outcome {
    std::string name;
    double ratio = 0;
    double targetRatio = 0;
    double overBufferMiB = 0;
};
std::vector<Outcome> outcomes;

void RecordBench(benchmark::State& state, const char* name, const Target& t, double targetRatio,
                 const std::vector<std::string>& extra)
{
    for (auto _ : state) {
        const double ddBefore = DdBytesPerSecond(t);
        std::string dirPattern = t.where + "/kelvra-bench-XXXXXX";
        if (!::mkdtemp(dirPattern.data())) {
            state.SkipWithError("cannot create a directory for the recording");
            return;
        }
        const std::string dir = dirPattern;
        std::vector<std::string> argv = {testsupport::ToolPath("record-harness"),
                                         "--fast",
                                         "--buffer-mb",
                                         std::to_string(kBufferMiB),
                                         "--bytes",
                                         std::to_string(t.bytes),
                                         "--record-file",
                                         dir + "/rec"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ::setenv("KELVRA_PROFILE", (dir + "/profile.conf").c_str(), 1);
        const ChildRun r = RunChild(argv, dir + ".out");
        std::filesystem::remove_all(dir);
        std::filesystem::remove(dir + ".out");
        const double ddAfter = DdBytesPerSecond(t);
        std::istringstream lines(r.out);
        std::string line;
        double seconds = 0;
        unsigned long long earlier = 0, current = 0;
        while (std::getline(lines, line)) {
            std::sscanf(line.c_str(), "seconds %lf", &seconds);
            std::sscanf(line.c_str(), "stopped %llu %llu", &earlier, &current);
        }
        if (r.exitCode != 0 || seconds <= 0) {
            state.SkipWithError(("record-harness failed:\n" + r.out).c_str());
            return;
        }
        if (ddBefore <= 0 || ddAfter <= 0) {
            state.SkipWithError("dd failed");
            return;
        }
        // Dropped packets do not reach the file: count at least what was read.
        const double bytes =
            static_cast<double>(std::max<std::int64_t>(static_cast<std::int64_t>(earlier + current), t.bytes));
        const double dd = (ddBefore + ddAfter) / 2;
        Outcome o;
        o.name = name;
        o.ratio = bytes / seconds / dd;
        o.targetRatio = targetRatio;
        o.overBufferMiB = static_cast<double>(r.peakRssKiB) / 1024.0 - static_cast<double>(kBufferMiB);
        outcomes.push_back(o);
        state.SetIterationTime(seconds);
        state.counters["bytes_per_second"] = bytes / seconds;
        state.counters["dd_bytes_per_second"] = dd;
        state.counters["ratio_to_dd"] = o.ratio;
        state.counters["target_ratio"] = targetRatio;
        state.counters["peak_rss_over_buffer_MiB"] = o.overBufferMiB;
        state.counters["target_over_buffer_MiB"] = kMemoryTargetMiB;
    }
}

Target Tmpfs() { return {BenchDir(), TotalBytes(), false}; }
Target Disk() { return {DiskDir(), DiskBytes(), true}; }

void BM_RecordPlain(benchmark::State& state) { RecordBench(state, "RecordPlain", Tmpfs(), 0.95, {}); }
void BM_RecordPidReplace(benchmark::State& state)
{
    RecordBench(state, "RecordPidReplace", Tmpfs(), 0.9, {"--pid-filter", "257 259"});
}
void BM_RecordPidKeep(benchmark::State& state)
{
    RecordBench(state, "RecordPidKeep", Tmpfs(), 0.9, {"--pid-filter", "257 259", "--pid-keep"});
}
void BM_RecordDropNull(benchmark::State& state)
{
    RecordBench(state, "RecordDropNull", Tmpfs(), 0.9, {"--pid-filter", "257 259", "--drop-null"});
}
void BM_RecordSeries256(benchmark::State& state)
{
    RecordBench(state, "RecordSeries256", Tmpfs(), 0.95,
                {"--mode", "size", "--option", "multiple", "--size-mb", "256"});
}
void BM_RecordDiskSeries256(benchmark::State& state)
{
    RecordBench(state, "RecordDiskSeries256", Disk(), 0.9,
                {"--mode", "size", "--option", "multiple", "--size-mb", "256"});
}

BENCHMARK(BM_RecordPlain)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordPidReplace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordPidKeep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordDropNull)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSeries256)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordDiskSeries256)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-32s %10s %8s %18s %8s\n", "recording", "x dd", "target", "MiB over buffer", "target");
    for (const Outcome& o : outcomes) {
        const bool met = o.ratio >= o.targetRatio && o.overBufferMiB <= kMemoryTargetMiB;
        std::printf("%-32s %10.3f %8.2f %18.1f %8.0f  %s\n", o.name.c_str(), o.ratio, o.targetRatio, o.overBufferMiB,
                    kMemoryTargetMiB, met ? "met" : "NOT MET");
    }
    return 0;
}
