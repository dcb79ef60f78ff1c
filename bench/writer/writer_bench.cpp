// How fast blocks travel from the recording buffer to a file: the buffer's
// own bookkeeping, and whole write passes into a 256 MiB loop file with
// filtering off, PID replacement, keep-only and NULL dropping, each beside
// plain write() calls of the same blocks into the same kind of file (the
// limit of this path). A summary at the end gives each pass's ratio to the
// plain writes and says whether it meets its target (0.95 with filtering
// off, 0.9 with filtering).
//
// Environment: KELVRA_BENCH_DIR (default /dev/shm).

#include "engine/recording/FileWritingThread.h"
#include "engine/recording/RawByteBuffer.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t kBlock = 188 * 7 * 1000; // about 1.3 MB, as a network read gives
constexpr int kBlocksPerPass = 4;
constexpr std::int64_t kLoopBytes = std::int64_t{256} << 20;

std::string BenchDir()
{
    const char* v = std::getenv("KELVRA_BENCH_DIR");
    return v && *v ? v : "/dev/shm";
}

// Packets of PID 0x101 and 0x102 and NULL packets, in turn.
std::vector<std::uint8_t> Packets(std::size_t bytes)
{
    std::vector<std::uint8_t> data(bytes, 0x00);
    for (std::size_t i = 0; i + 188 <= bytes; i += 188) {
        const std::size_t n = i / 188;
        const unsigned pid = n % 3 == 0 ? 0x101 : n % 3 == 1 ? 0x102 : 0x1FFF;
        data[i] = 0x47;
        data[i + 1] = static_cast<std::uint8_t>(pid >> 8);
        data[i + 2] = static_cast<std::uint8_t>(pid);
        data[i + 3] = static_cast<std::uint8_t>(0x10 | (n & 0x0F));
    }
    return data;
}

std::map<std::string, double> rates; // bytes per second by benchmark

void BM_BufferCommitPeekRelease(benchmark::State& state)
{
    RawByteBuffer buffer(3);
    for (auto _ : state) {
        std::int32_t length = 0;
        std::uint8_t* space = buffer.GetWriteBuffer(length);
        buffer.Commit(space, kBlock);
        benchmark::DoNotOptimize(buffer.Peek(length));
        buffer.Release();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_BufferCommitPeekRelease);

std::string TempDir()
{
    std::string dir = BenchDir() + "/kelvra-bench-XXXXXX";
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

void Note(benchmark::State& state, const std::string& name, double seconds, std::int64_t bytes)
{
    state.SetBytesProcessed(bytes);
    if (seconds > 0)
        rates[name] = static_cast<double>(bytes) / seconds;
}

// The same blocks written with write() into a file that wraps at the loop size.
void BM_PlainWrite(benchmark::State& state)
{
    const std::string dir = TempDir();
    const int fd = dir.empty() ? -1 : ::open((dir + "/plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        state.SkipWithError("no file to write");
        return;
    }
    // As the writer does: from a ring of the recording buffer's size,
    // filled (untimed) just before.
    const std::vector<std::uint8_t> data = Packets(kBlock);
    std::vector<std::uint8_t> ring(std::size_t{7} * RawByteBuffer::kChunkSize);
    const std::size_t slots = ring.size() / kBlock;
    std::size_t slot = 0;
    std::int64_t position = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::uint8_t* blocks[kBlocksPerPass];
        for (auto& block : blocks) {
            block = ring.data() + slot * kBlock;
            slot = (slot + 1) % slots;
            std::memcpy(block, data.data(), data.size());
        }
        const auto start = std::chrono::steady_clock::now();
        for (const std::uint8_t* block : blocks) {
            if (::write(fd, block, kBlock) != kBlock)
                state.SkipWithError("write failed");
            position += kBlock;
            if (position >= kLoopBytes) {
                ::lseek(fd, 0, SEEK_SET);
                position = 0;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Note(state, "PlainWrite", seconds, static_cast<std::int64_t>(state.iterations()) * kBlocksPerPass * kBlock);
    ::close(fd);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

struct FilterCase {
    const char* name;
    bool active;
    bool positive;
    bool dropNull;
};
constexpr FilterCase kCases[] = {
    {"WritePass/off", false, true, false},
    {"WritePass/replace", true, true, false},
    {"WritePass/keep", true, false, false},
    {"WritePass/dropNull", true, true, true},
};

void BM_WritePass(benchmark::State& state)
{
    const FilterCase& c = kCases[state.range(0)];
    const std::string dir = TempDir();
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    ScopedMemoryProfile profile;
    SettingsStore s;
    s.SetRecordFile(dir + "/bench");
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_SINGLE_FILE);
    s.SetLoopFile(true); // keeps the file at a fixed size
    s.SetMaxFileSizeBytes(kLoopBytes);
    s.SetPidFilterActive(c.active);
    s.SetPidFilterPositive(c.positive);
    s.SetPidFilterDropNull(c.dropNull);

    CFileWritingThread::Collaborators parts;
    parts.settings = &s;
    CFileWritingThread writer(parts);
    writer.Prepare(7, nullptr);
    const PidRange listed{0x101, 0x101};
    writer.GetPidFilter().SetRanges(std::span<const PidRange>(&listed, 1));
    RawByteBuffer& buffer = *writer.GetBuffer();
    const std::vector<std::uint8_t> data = Packets(kBlock);
    writer.StartRecording();
    s.SetRecordingActive(true);
    double seconds = 0;
    for (auto _ : state) {
        // Filling the buffer stands for the device's read and is not timed.
        for (int i = 0; i < kBlocksPerPass; ++i) {
            std::int32_t length = 0;
            std::uint8_t* space = buffer.GetWriteBuffer(length);
            std::memcpy(space, data.data(), data.size());
            buffer.Commit(space, kBlock);
        }
        const auto start = std::chrono::steady_clock::now();
        writer.WriteLoop();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Note(state, c.name, seconds, static_cast<std::int64_t>(state.iterations()) * kBlocksPerPass * kBlock);
    writer.CloseFile();
    writer.WaitForFinishedFiles();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WritePass)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto plain = rates.find("PlainWrite");
    if (plain == rates.end() || plain->second <= 0)
        return 0;
    std::printf("\n%-22s %10s %8s\n", "write pass", "x write()", "target");
    for (const FilterCase& c : kCases) {
        const auto it = rates.find(c.name);
        if (it == rates.end())
            continue;
        const double ratio = it->second / plain->second;
        const double target = c.active ? 0.9 : 0.95;
        std::printf("%-22s %10.3f %8.2f  %s\n", c.name, ratio, target, ratio >= target ? "met" : "NOT MET");
    }
    return 0;
}
