// The line-end scanners, each variant this processor runs, over 16 MB of a generated log in
// memory, in the tally's 8 KiB stretches: bytes a second of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "engine/line_scan.h"

namespace {

// Builds the 16 MiB generated log once, on first call, by appending each block the generator hands
// over; every benchmark run then shares that one string.
const std::string& Log() {
    static const std::string log = [] {
        std::string out;
        bench::TLogShape shape;
        shape.Bytes = 16ull << 20;
        bench::GenerateLog(shape, [&](const std::string& block) { out += block; });
        out.append(64, '\0');  // the byte after the last stretch is readable
        return out;
    }();
    return log;
}

// Times one scanner variant, chosen by the benchmark argument, over the whole log; variants this
// processor lacks are skipped.
void BM_Scan(benchmark::State& state) {
    const auto kind = static_cast<engine::TScanKind>(state.range(0));
    if (!engine::ScanKindAvailable(kind)) {
        state.SkipWithError("not on this processor");
        return;
    }
    state.SetLabel(engine::ScanKindName(kind));
    const std::string& log = Log();
    // The padding is left out, so 16,777,216 bytes split into exactly 2,048 stretches of 8,192.
    const size_t size = log.size() - 64;
    constexpr size_t kStretch = 8192;
    std::vector<uint32_t> ends(kStretch);
    std::vector<uint64_t> counts(kStretch);
    const auto* p = reinterpret_cast<const unsigned char*>(log.data());
    for (auto _ : state) {
        // A fresh state each pass, so no carried-over counts leak between iterations.
        engine::TScanState scan;
        size_t lines = 0;
        for (size_t at = 0; at < size; at += kStretch) {
            const size_t n = std::min(kStretch, size - at);
            // Only the last stretch, starting at 16,769,024, is flagged as final.
            lines += engine::ScanLineEnds(kind, p + at, n, at + n == size, scan, ends.data(),
                                          counts.data());
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(scan.counted);
    }
    // Throughput counts log bytes only, not the padding.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

}  // namespace

// Registers one run for each kind value from Bytes to Avx512 inclusive.
BENCHMARK(BM_Scan)
    ->DenseRange(static_cast<int>(engine::TScanKind::Bytes),
                 static_cast<int>(engine::TScanKind::Avx512))
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
