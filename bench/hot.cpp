// Benchmark 7: the functions every received chunk goes through, per call, with the
// allocations each call makes (counted by replacing the global operator new). The receive
// line and the 1254 conversions run over chunks of 1, 64 and 4096 bytes: the allocations
// per call must not grow with the chunk.
#include <benchmark/benchmark.h>
#include <algorithm>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/support/Bench.h"
#include "platform/system/CodePage.h"
#include "platform/vcl/SysUtils.h"
#include "src/exchange/ReceiveLine.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

AnsiString Chunk(std::size_t size) {
    return AnsiString(bench::RandomBytes(size, 11).substr(0, size));
}

// Allocations per iteration, as a counter next to the time.
template <typename F>
void Run(benchmark::State& state, F&& body) {
    const std::uint64_t before = allocations.load();
    for (auto _ : state) body();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_ReceiveLine(benchmark::State& state) {
    const AnsiString chunk = Chunk(static_cast<std::size_t>(state.range(0)));
    Run(state, [&] { benchmark::DoNotOptimize(exchange::ReceiveLine(chunk)); });
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReceiveLine)->Arg(1)->Arg(64)->Arg(4096);

void BM_AnsiToWide(benchmark::State& state) {
    const AnsiString chunk = Chunk(static_cast<std::size_t>(state.range(0)));
    Run(state, [&] { benchmark::DoNotOptimize(AnsiToWide(chunk)); });
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnsiToWide)->Arg(1)->Arg(64)->Arg(4096);

void BM_WideToAnsi(benchmark::State& state) {
    const WideString wide = AnsiToWide(Chunk(static_cast<std::size_t>(state.range(0))));
    Run(state, [&] { benchmark::DoNotOptimize(WideToAnsi(wide)); });
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WideToAnsi)->Arg(1)->Arg(64)->Arg(4096);

void BM_StrToInt(benchmark::State& state, const char* text) {
    const AnsiString input = AnsiString::FromBytes(text);
    Run(state, [&] { benchmark::DoNotOptimize(StrToInt(input)); });
}
BENCHMARK_CAPTURE(BM_StrToInt, decimal, "255");
BENCHMARK_CAPTURE(BM_StrToInt, hex, "$FF");
BENCHMARK_CAPTURE(BM_StrToInt, negative, "-2147483648");

// Allocations of one call on a chunk of `size` bytes.
template <typename F>
std::uint64_t AllocsOf(F&& call) {
    const std::uint64_t before = allocations.load();
    call();
    return allocations.load() - before;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bench::Report report("7: hot functions, allocations per call (1 byte vs 4096 bytes)");
    const AnsiString small = Chunk(1), large = Chunk(4096);
    const WideString smallWide = AnsiToWide(small), largeWide = AnsiToWide(large);
    // A short text fits in the string itself (no allocation at all); a long one takes its
    // one block. Anything more for the long one would be an allocation per byte or so.
    auto row = [&](const std::string& name, std::uint64_t a, std::uint64_t b) {
        report.Figure(name, std::to_string(a) + " / " + std::to_string(b), "4096 bytes: <= 1",
                      b <= std::max<std::uint64_t>(a, 1));
    };
    row("ReceiveLine", AllocsOf([&] { benchmark::DoNotOptimize(exchange::ReceiveLine(small)); }),
        AllocsOf([&] { benchmark::DoNotOptimize(exchange::ReceiveLine(large)); }));
    row("AnsiToWide", AllocsOf([&] { benchmark::DoNotOptimize(AnsiToWide(small)); }),
        AllocsOf([&] { benchmark::DoNotOptimize(AnsiToWide(large)); }));
    row("WideToAnsi", AllocsOf([&] { benchmark::DoNotOptimize(WideToAnsi(smallWide)); }),
        AllocsOf([&] { benchmark::DoNotOptimize(WideToAnsi(largeWide)); }));
    return report.Print();
}
