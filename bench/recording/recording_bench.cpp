// The recording road end to end: 4 GiB from a simulated ASI port in fast mode
// to a file on /dev/shm, with PID filtering off, with PID replacement on, and
// as a series split every 256 MiB; beside dd writing zeros to the same tmpfs
// in 12 MiB blocks, which is the limit of this path.
//
// Each benchmark runs the program as a child process; the recorder's time is
// the one record-harness measures from the started to the stopped notice.
// Counters: bytes_per_second, percent_of_dd, and peak_rss_over_buffer_MiB
// (the child's peak resident memory less its recording buffer).
//
// Environment: KELVRA_BIN_DIR (where record-harness is), KELVRA_BENCH_BYTES
// (default 4 GiB), KELVRA_BENCH_DIR (default /dev/shm).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kBufferMiB = 256;
double ddBytesPerSecond = 0;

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

std::string BinDir()
{
    const char* v = std::getenv("KELVRA_BIN_DIR");
    if (v && *v)
        return v;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "./x";
    return path.substr(0, path.rfind('/'));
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
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* out = std::freopen(outFile.c_str(), "w", stdout);
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        (void)out;
        (void)err;
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakRssKiB = usage.ru_maxrss;
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.out = ss.str();
    return r;
}

void BM_Dd(benchmark::State& state)
{
    const std::string target = BenchDir() + "/kelvra-bench-dd";
    const std::int64_t blocks = (TotalBytes() + (12 << 20) - 1) / (12 << 20);
    for (auto _ : state) {
        const ChildRun r = RunChild(
            {"/bin/dd", "if=/dev/zero", "of=" + target, "bs=12M", "count=" + std::to_string(blocks)}, target + ".out");
        std::filesystem::remove(target);
        std::filesystem::remove(target + ".out");
        if (r.exitCode != 0) {
            state.SkipWithError("dd failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        ddBytesPerSecond = static_cast<double>(blocks * (12 << 20)) / r.seconds;
        state.counters["bytes_per_second"] = ddBytesPerSecond;
    }
}

void RecordBench(benchmark::State& state, const std::vector<std::string>& extra)
{
    for (auto _ : state) {
        std::string dirPattern = BenchDir() + "/kelvra-bench-XXXXXX";
        if (!::mkdtemp(dirPattern.data())) {
            state.SkipWithError("cannot create a directory for the recording");
            return;
        }
        const std::string dir = dirPattern;
        std::vector<std::string> argv = {
            BinDir() + "/record-harness", "--fast",        "--buffer-mb", std::to_string(kBufferMiB), "--bytes",
            std::to_string(TotalBytes()), "--record-file", dir + "/rec"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ::setenv("KELVRA_PROFILE", (dir + "/profile.conf").c_str(), 1);
        const ChildRun r = RunChild(argv, dir + ".out");
        std::filesystem::remove_all(dir);
        std::filesystem::remove(dir + ".out");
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
        const double bytes = static_cast<double>(earlier + current);
        state.SetIterationTime(seconds);
        state.counters["bytes_per_second"] = bytes / seconds;
        if (ddBytesPerSecond > 0)
            state.counters["percent_of_dd"] = 100.0 * bytes / seconds / ddBytesPerSecond;
        state.counters["peak_rss_over_buffer_MiB"] =
            static_cast<double>(r.peakRssKiB) / 1024.0 - static_cast<double>(kBufferMiB);
    }
}

void BM_RecordPlain(benchmark::State& state) { RecordBench(state, {}); }
void BM_RecordPidReplace(benchmark::State& state) { RecordBench(state, {"--pid-filter", "257 259"}); }
void BM_RecordSeries256(benchmark::State& state)
{
    RecordBench(state, {"--mode", "size", "--option", "multiple", "--size-mb", "256"});
}

BENCHMARK(BM_Dd)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordPlain)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordPidReplace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSeries256)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
