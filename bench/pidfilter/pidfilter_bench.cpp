// Throughput of the PID filter on the write path: one 12 MiB piece of
// transport stream per iteration, in place and into an output buffer; in
// place also on pieces out of cache, as the writer meets them.
#include "engine/recording/PidFilter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kPiece = 12 * 1024 * 1024;

// 188-byte packets over 16 PIDs plus NULL packets; the filter lists 4 of
// the 16 PIDs, so a quarter of the non-NULL packets are replaced.
std::vector<std::uint8_t> MakeStream(int unit)
{
    std::vector<std::uint8_t> s(kPiece / unit * unit);
    for (std::size_t p = 0; p * unit < s.size(); ++p) {
        std::uint8_t* pkt = s.data() + p * unit;
        const unsigned pid = p % 10 == 9 ? 0x1FFF : 0x100 + static_cast<unsigned>(p % 16);
        std::memset(pkt, static_cast<int>(p), unit);
        pkt[0] = 0x47;
        pkt[1] = static_cast<std::uint8_t>(pid >> 8);
        pkt[2] = static_cast<std::uint8_t>(pid & 0xFF);
        pkt[3] = 0x10;
    }
    return s;
}

PidFilter& Filter()
{
    static PidFilter f;
    static const bool once = [] {
        const std::vector<PidRange> r = {{0x100, 0x101}, {0x108, 0x108}, {0x10F, 0x10F}};
        f.SetRanges(r);
        return true;
    }();
    (void)once;
    return f;
}

void InPlace(benchmark::State& state)
{
    const int unit = static_cast<int>(state.range(0));
    const PidFilterMode mode{state.range(1) != 0, state.range(2) != 0};
    const std::vector<std::uint8_t> source = MakeStream(unit);
    std::vector<std::uint8_t> work(source.size());
    std::size_t out = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), source.data(), source.size()); // the filter rewrites its input
        state.ResumeTiming();
        const PidFilterResult r = Filter().FilterInPlace(work.data(), work.size(), unit, mode);
        out += r.length;
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
    state.counters["out_ratio"] = static_cast<double>(out) / static_cast<double>(state.iterations() * source.size());
}

// Pieces taken in turn from a ring far larger than the caches, each put back
// (untimed) after it was filtered: every piece comes from memory.
void InPlaceCold(benchmark::State& state)
{
    const int unit = static_cast<int>(state.range(0));
    const PidFilterMode mode{state.range(1) != 0, state.range(2) != 0};
    const std::vector<std::uint8_t> source = MakeStream(unit);
    constexpr std::size_t kPieces = 12; // 144 MiB
    std::vector<std::uint8_t> ring(kPieces * source.size());
    for (std::size_t k = 0; k < kPieces; ++k)
        std::memcpy(ring.data() + k * source.size(), source.data(), source.size());
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint8_t* piece = ring.data() + next * source.size();
        next = (next + 1) % kPieces;
        benchmark::DoNotOptimize(Filter().FilterInPlace(piece, source.size(), unit, mode).length);
        state.PauseTiming();
        std::memcpy(piece, source.data(), source.size());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}

void IntoBuffer(benchmark::State& state)
{
    const int unit = static_cast<int>(state.range(0));
    const PidFilterMode mode{state.range(1) != 0, state.range(2) != 0};
    const std::vector<std::uint8_t> source = MakeStream(unit);
    std::vector<std::uint8_t> out(source.size() + PidFilter::kOutputSlack);
    for (auto _ : state) {
        std::size_t consumed = 0;
        benchmark::DoNotOptimize(Filter().FilterPids(source.data(), source.size(), out.data(), unit, mode, &consumed));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}

// The limit the copying form is measured against.
void PlainCopy(benchmark::State& state)
{
    const std::vector<std::uint8_t> source = MakeStream(188);
    std::vector<std::uint8_t> out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}

// Arguments: packet size, positive, drop NULL.
BENCHMARK(InPlace)
    ->Args({188, 1, 0})
    ->Args({188, 0, 0})
    ->Args({188, 1, 1})
    ->Args({204, 1, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InPlaceCold)->Args({188, 1, 0})->Args({188, 0, 0})->Args({188, 1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(IntoBuffer)->Args({188, 1, 0})->Args({188, 1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
