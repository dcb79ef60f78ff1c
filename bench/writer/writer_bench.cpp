// How fast blocks travel from the recording buffer to a file: the buffer's
// own bookkeeping, and whole write passes into a loop file (with and
// without PID filtering).

#include "engine/recording/FileWritingThread.h"
#include "engine/settings/ProfileSection.h"
#include "engine/recording/RawByteBuffer.h"
#include "engine/settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlock = 188 * 7 * 1000; // about 1.3 MB, as a network read gives

std::vector<uint8_t> Packets(std::size_t bytes)
{
    std::vector<uint8_t> data(bytes, 0x00);
    for (std::size_t i = 0; i + 188 <= bytes; i += 188) {
        data[i] = 0x47;
        data[i + 1] = 0x01;
        data[i + 3] = static_cast<uint8_t>(0x10 | (i / 188 & 0x0F));
    }
    return data;
}

void BM_BufferCommitPeekRelease(benchmark::State& state)
{
    RawByteBuffer buffer(3);
    for (auto _ : state) {
        int32_t length = 0;
        uint8_t* space = buffer.GetWriteBuffer(length);
        buffer.Commit(space, kBlock);
        benchmark::DoNotOptimize(buffer.Peek(length));
        buffer.Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_BufferCommitPeekRelease);

void BM_WritePass(benchmark::State& state)
{
    const bool filtering = state.range(0) != 0;
    std::string dir = (std::filesystem::temp_directory_path() / "kelvra-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    ScopedMemoryProfile profile;
    SettingsStore& s = GetSettingsStore();
    s.SetRecordFile(dir + "/bench");
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_SINGLE_FILE);
    s.SetLoopFile(true); // keeps the file at a fixed size
    s.SetMaxFileSizeBytes(int64_t{256} << 20);
    s.SetPidFilterActive(filtering);
    s.SetPidFilterPositive(true);

    CFileWritingThread writer;
    writer.Prepare(7, nullptr);
    RawByteBuffer& buffer = *writer.GetBuffer();
    const std::vector<uint8_t> data = Packets(kBlock);
    writer.StartRecording();
    s.SetRecordingActive(true);
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            int32_t length = 0;
            uint8_t* space = buffer.GetWriteBuffer(length);
            std::memcpy(space, data.data(), data.size());
            buffer.Commit(space, kBlock);
        }
        writer.WriteLoop();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * kBlock);
    writer.CloseFile();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WritePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
