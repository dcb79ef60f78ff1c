// Throughput of a simulated port in fast mode into the caller's buffer:
// the stand-in must never limit the recorder's own figures (target 2 GB/s
// on one core for ASI).
#include <benchmark/benchmark.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>

#include <vector>

namespace {

void ReadFast(benchmark::State& state, std::int64_t serial, int port, bool sdi)
{
    vzsim::Reset();
    vzsim::SetFastMode(true);
    VzDevice dev;
    VzInpChannel ch;
    if (dev.AttachToSerial(serial) || ch.AttachToPort(dev, port)) {
        state.SkipWithError("attach failed");
        return;
    }
    if (sdi) {
        int v = 0, s = 0;
        ch.DetectIoStd(v, s);
        ch.SetIoConfig(VZ_IOCONFIG_IOSTD, v, s);
    }
    ch.SetRxControl(VZ_RXCTRL_RCV);
    const int chunk = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> buf(static_cast<size_t>(sdi ? 64 << 20 : chunk));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        int size = sdi ? static_cast<int>(buf.size()) : chunk;
        if (sdi ? ch.ReadFrame(buf.data(), size, 200) : ch.Read(buf.data(), chunk)) {
            state.SkipWithError("read failed");
            break;
        }
        bytes += size;
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(bytes);
    vzsim::Reset();
}

void BM_AsiFastRead(benchmark::State& state) { ReadFast(state, 4702145000, 1, false); }
void BM_Asi204FastRead(benchmark::State& state) { ReadFast(state, 4702145000, 2, false); }
void BM_SdiFastReadFrame(benchmark::State& state) { ReadFast(state, 4702154000, 2, true); }

// Chunk sizes: one 38352-byte read unit, 1 MiB and the worker's 12 MiB.
BENCHMARK(BM_AsiFastRead)->Arg(38352)->Arg(1 << 20)->Arg(12 << 20);
BENCHMARK(BM_Asi204FastRead)->Arg(1 << 20);
BENCHMARK(BM_SdiFastReadFrame)->Arg(0);

} // namespace

BENCHMARK_MAIN();
