// The recording road end to end, from a simulated ASI port in fast mode
// through record-harness to files, each figure beside a reference taken in
// the same run: the recording and its reference run in turns (interleaved
// pairs), and each case reports the median of the pairs' ratios, so that
// the ratio holds while other programs load the machine. The profile always
// lies on the work disk, as a user's does.
//
// Cases (one function each; add a case by writing a function and putting it
// into kCases):
//   tmpfs single file             beside dd to the same tmpfs
//   tmpfs 256 MiB series          beside dd, with the profile's disk kept busy
//                                 by a dd conv=fdatasync beside both runs
//   tmpfs 1 MiB-file series       beside a single file of as many bytes
//   disk single file / 256 MiB series   beside dd conv=fdatasync (a recording
//                                 ends when its files are durable)
//   disk 1 MiB-file series        beside a single file on the disk
//   memory                        peak resident memory after 1,000 and after
//                                 10,000 files of 1 MiB (deletion by count)
// The series of 1 MiB files keep 4 files by count; the bench watches the
// folder and reports the most files it ever held beside the most allowed
// (the maximum, the file being written and the one being finished).
//
// Environment: KELVRA_BIN_DIR (where record-harness is), KELVRA_BENCH_PAIRS
// (default 3), KELVRA_BENCH_BYTES (tmpfs, default 2 GiB), KELVRA_BENCH_DIR
// (default /dev/shm), KELVRA_BENCH_DISK_DIR (default: the build directory),
// KELVRA_BENCH_DISK_BYTES (default 1 GiB).

#include "common/ChildProcess.h"
#include "common/FolderWatch.h"
#include "common/Tools.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The buffer the tests use: side by side with other programs, the automatic
// size (a quarter of the memory, faulted in at start) would crowd them out.
constexpr std::int64_t kBufferMiB = 32;
constexpr int kKeptFiles = 4; // deletion by count in the series of small files

std::string Env(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::int64_t EnvBytes(const char* name, std::int64_t fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoll(v) : fallback;
}

int Pairs() { return std::max<int>(1, static_cast<int>(EnvBytes("KELVRA_BENCH_PAIRS", 3))); }

std::string DiskDir() { return Env("KELVRA_BENCH_DISK_DIR", testsupport::ToolPath("..")); }

struct Place {
    std::string name;
    std::string dir;
    std::int64_t bytes;
    bool durable; // the reference dd waits for the disk too
};

Place Tmpfs()
{
    return {"tmpfs", Env("KELVRA_BENCH_DIR", "/dev/shm"), EnvBytes("KELVRA_BENCH_BYTES", 2LL << 30), false};
}
Place Disk() { return {"disk", DiskDir(), EnvBytes("KELVRA_BENCH_DISK_BYTES", 1LL << 30), true}; }

std::string MakeTempDir(const std::string& in, const char* stem)
{
    std::string pattern = in + "/" + stem + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

struct ChildRun {
    int exitCode = -1;
    double seconds = 0; // the whole process
    long peakRssKiB = 0;
    std::string out;
};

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
    std::filesystem::remove(outFile);
    return r;
}

// dd's rate for as many bytes, in 12 MiB blocks, into the place; 0 when it failed.
double DdRate(const Place& p)
{
    const std::string target = p.dir + "/kelvra-bench-dd";
    const std::int64_t blocks = (p.bytes + (12 << 20) - 1) / (12 << 20);
    std::vector<std::string> argv = {"/bin/dd", "if=/dev/zero", "of=" + target, "bs=12M",
                                     "count=" + std::to_string(blocks)};
    if (p.durable)
        argv.push_back("conv=fdatasync");
    const ChildRun r = RunChild(argv, target + ".out");
    std::filesystem::remove(target);
    return r.exitCode == 0 ? static_cast<double>(blocks * (12 << 20)) / r.seconds : 0;
}

// Keeps the work disk busy with durable writes while it lives.
class BusyDisk {
public:
    BusyDisk() : file(DiskDir() + "/kelvra-bench-busy")
    {
        loop.Start(
            {"/bin/sh", "-c", "while :; do dd if=/dev/zero of='" + file + "' bs=1M count=512 conv=fdatasync; done"},
            "/dev/null", "/dev/null");
    }
    ~BusyDisk()
    {
        loop.Stop(); // the loop and its dd: the child's group ends with it
        std::filesystem::remove(file);
    }
    BusyDisk(const BusyDisk&) = delete;
    BusyDisk& operator=(const BusyDisk&) = delete;

private:
    std::string file;
    testsupport::TestProcess loop;
};

struct Recording {
    bool ok = false;
    double rate = 0; // bytes per second from the started to the stopped notice
    double peakRssMiB = 0;
    int mostFiles = 0; // series files the folder held at once
    int filesLeft = 0; // after the run
    std::string failure;
};

// One run of record-harness into a fresh folder of the place; the profile
// lies on the disk.
Recording Record(const Place& p, std::int64_t bytes, const std::vector<std::string>& extra)
{
    Recording rec;
    const std::string dir = MakeTempDir(p.dir, "kelvra-bench");
    const std::string profileDir = MakeTempDir(DiskDir(), "kelvra-bench-profile");
    if (dir.empty() || profileDir.empty()) {
        rec.failure = "cannot create a directory for the recording";
        return rec;
    }
    ::setenv("KELVRA_PROFILE", (profileDir + "/profile.conf").c_str(), 1);
    std::vector<std::string> argv = {testsupport::ToolPath("record-harness"),
                                     "--fast",
                                     "--buffer-mb",
                                     std::to_string(kBufferMiB),
                                     "--bytes",
                                     std::to_string(bytes),
                                     "--record-file",
                                     dir + "/rec"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ChildRun r;
    {
        testsupport::FolderWatch watch(dir, "rec_");
        r = RunChild(argv, profileDir + "/harness.out");
        watch.Finish();
        rec.mostFiles = watch.Most();
    }
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(dir, error))
        rec.filesLeft += e.path().filename().string().rfind("rec_", 0) == 0 ? 1 : 0;
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(profileDir);
    std::istringstream lines(r.out);
    std::string line;
    double seconds = 0;
    unsigned long long earlier = 0, current = 0;
    while (std::getline(lines, line)) {
        std::sscanf(line.c_str(), "seconds %lf", &seconds);
        std::sscanf(line.c_str(), "stopped %llu %llu", &earlier, &current);
    }
    if (r.exitCode != 0 || seconds <= 0) {
        rec.failure = "record-harness failed:\n" + r.out;
        return rec;
    }
    rec.ok = true;
    // earlier + current falls short of what was read once files are deleted.
    rec.rate = static_cast<double>(bytes) / seconds;
    rec.peakRssMiB = static_cast<double>(r.peakRssKiB) / 1024.0;
    return rec;
}

const std::vector<std::string> kSeries256 = {"--mode", "size", "--option", "multiple", "--size-mb", "256"};
const std::vector<std::string> kSeries1 = {"--mode",    "size", "--option",    "multiple",
                                           "--size-mb", "1",    "--max-files", std::to_string(kKeptFiles),
                                           "--delete",  "count"};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Outcome {
    std::string name;
    std::string figure; // what the ratio compares
    double value = 0;
    double target = 0;
    bool atMost = false; // the value must not exceed the target
    std::string note;
};
std::vector<Outcome> outcomes;

void Report(benchmark::State& state, Outcome o)
{
    state.counters["value"] = o.value;
    state.counters["target"] = o.target;
    outcomes.push_back(std::move(o));
}

// Interleaved pairs of the recording and its reference; the median ratio.
// reference(): a rate in bytes per second, 0 when it failed.
bool PairedRatio(benchmark::State& state, const Place& p, const std::vector<std::string>& extra,
                 const std::function<double()>& reference, Outcome& o)
{
    std::vector<double> ratios;
    int mostFiles = 0, filesLeft = 0;
    for (int i = 0; i < Pairs(); ++i) {
        const double before = reference();
        const Recording rec = Record(p, p.bytes, extra);
        const double after = reference();
        if (!rec.ok) {
            state.SkipWithError(rec.failure.c_str());
            return false;
        }
        if (before <= 0 || after <= 0) {
            state.SkipWithError("the reference run failed");
            return false;
        }
        ratios.push_back(rec.rate / ((before + after) / 2));
        mostFiles = std::max(mostFiles, rec.mostFiles);
        filesLeft = std::max(filesLeft, rec.filesLeft);
    }
    o.value = Median(ratios);
    char text[160];
    std::snprintf(text, sizeof text, "pairs %zu, ratios %.3f..%.3f", ratios.size(),
                  *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    o.note = text;
    if (std::find(extra.begin(), extra.end(), "--delete") != extra.end()) {
        std::snprintf(text, sizeof text, "; most files %d, left %d (allowed %d)", mostFiles, filesLeft, kKeptFiles + 2);
        o.note += text;
        if (mostFiles > kKeptFiles + 2 || filesLeft > kKeptFiles + 2)
            o.note += " EXCEEDED";
    }
    return true;
}

void BesideDd(benchmark::State& state, const char* name, const Place& p, const std::vector<std::string>& extra,
              double target, bool busyDisk)
{
    for (auto _ : state) {
        Outcome o{name, "x dd", 0, target, false, ""};
        // The disk is busy through both runs of each pair.
        std::unique_ptr<BusyDisk> busy = busyDisk ? std::make_unique<BusyDisk>() : nullptr;
        if (PairedRatio(
                state, p, extra, [&] { return DdRate(p); }, o))
            Report(state, o);
    }
}

void BesideSingleFile(benchmark::State& state, const char* name, const Place& p, double target)
{
    for (auto _ : state) {
        Outcome o{name, "x single", 0, target, false, ""};
        auto reference = [&] {
            const Recording single = Record(p, p.bytes, {});
            return single.ok ? single.rate : 0;
        };
        if (PairedRatio(state, p, kSeries1, reference, o))
            Report(state, o);
    }
}

void BM_TmpfsSingleFile(benchmark::State& state) { BesideDd(state, "tmpfs single file", Tmpfs(), {}, 0.95, false); }
void BM_TmpfsSeries256BusyProfileDisk(benchmark::State& state)
{
    BesideDd(state, "tmpfs 256 MiB series, busy disk", Tmpfs(), kSeries256, 0.95, true);
}
void BM_TmpfsSeries1MiB(benchmark::State& state) { BesideSingleFile(state, "tmpfs 1 MiB series", Tmpfs(), 0.9); }
void BM_DiskSingleFile(benchmark::State& state) { BesideDd(state, "disk single file", Disk(), {}, 0.95, false); }
void BM_DiskSeries256(benchmark::State& state)
{
    BesideDd(state, "disk 256 MiB series", Disk(), kSeries256, 0.95, false);
}
void BM_DiskSeries1MiB(benchmark::State& state) { BesideSingleFile(state, "disk 1 MiB series", Disk(), 0.9); }

// Peak memory after 1,000 and after 10,000 files: what grows per file shows
// as the difference.
void BM_MemoryPerFile(benchmark::State& state)
{
    for (auto _ : state) {
        const Place p = Tmpfs();
        const Recording few = Record(p, 1000LL << 20, kSeries1);
        const Recording many = Record(p, 10000LL << 20, kSeries1);
        if (!few.ok || !many.ok) {
            state.SkipWithError((few.ok ? many.failure : few.failure).c_str());
            return;
        }
        char text[160];
        std::snprintf(text, sizeof text, "peak %.1f MiB after 1,000 files, %.1f MiB after 10,000", few.peakRssMiB,
                      many.peakRssMiB);
        Report(state,
               Outcome{"memory, 10,000 less 1,000 files", "MiB", many.peakRssMiB - few.peakRssMiB, 1.0, true, text});
    }
}

// PID filtering beside an unfiltered recording of the same run: the
// filtering is on the writer's path, so it must not slow a fast recording.
void BesideUnfiltered(benchmark::State& state, const char* name, const std::vector<std::string>& filter)
{
    for (auto _ : state) {
        Outcome o{name, "x plain", 0, 0.9, false, ""};
        const Place p = Tmpfs();
        auto reference = [&] {
            const Recording plain = Record(p, p.bytes, {});
            return plain.ok ? plain.rate : 0;
        };
        if (PairedRatio(state, p, filter, reference, o))
            Report(state, o);
    }
}

void BM_TmpfsPidReplacement(benchmark::State& state)
{
    BesideUnfiltered(state, "tmpfs PID replacement", {"--pid-filter", "257 259"});
}
void BM_TmpfsPidKeepOnly(benchmark::State& state)
{
    BesideUnfiltered(state, "tmpfs PID keep-only", {"--pid-filter", "257 259", "--pid-keep"});
}

#define KELVRA_CASE(f) BENCHMARK(f)->Iterations(1)->Unit(benchmark::kMillisecond)
KELVRA_CASE(BM_TmpfsSingleFile);
KELVRA_CASE(BM_TmpfsSeries256BusyProfileDisk);
KELVRA_CASE(BM_TmpfsSeries1MiB);
KELVRA_CASE(BM_DiskSingleFile);
KELVRA_CASE(BM_DiskSeries256);
KELVRA_CASE(BM_DiskSeries1MiB);
KELVRA_CASE(BM_MemoryPerFile);
KELVRA_CASE(BM_TmpfsPidReplacement);
KELVRA_CASE(BM_TmpfsPidKeepOnly);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double load[3] = {};
    if (::getloadavg(load, 3) > 0)
        std::printf("\nload average at the end: %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    std::printf("\n%-34s %10s %8s %8s\n", "recording", "figure", "value", "target");
    for (const Outcome& o : outcomes) {
        const bool met = o.atMost ? o.value <= o.target : o.value >= o.target;
        const bool exceeded = o.note.find("EXCEEDED") != std::string::npos;
        std::printf("%-34s %10s %8.3f %8.2f  %-7s  %s\n", o.name.c_str(), o.figure.c_str(), o.value, o.target,
                    met && !exceeded ? "met" : "NOT MET", o.note.c_str());
    }
    return 0;
}
