// Converting a log kept in UTF-8 or EUC-JP to CP932 as the reader takes it (TLogSource, reads of
// 256 KiB from a file in the page cache, no thread ahead): 16 MB of a generated log, bytes of
// the stored log a second. Each both ways: in steps of 64 bytes where the processor runs them, and
// one character at a time; the UTF-8 log passed on unconverted, what its reads cost; and, both
// ways, logs whose characters mostly have no CP932 form, which the steps mostly leave.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "engine/convert_steps.h"
#include "engine/log_source.h"
#include "sjis/convert.h"

namespace {

// Lines of which most characters have no CP932 form (Hangul in UTF-8, JIS X 0212 kanji in EUC-JP)
// and become 〓, about 16 MB: a log the steps mostly leave.
std::string Foreign(bool utf8) {
    std::string text;
    uint32_t seed = 1;
    auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 8; };
    while (text.size() < 16u << 20) {
        for (int k = 0; k < 30; ++k) {
            if (utf8) {
                const uint32_t cp = 0xAC00 + next() % 11172;
                text += static_cast<char>(0xE0 | cp >> 12);
                text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                text += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                text += '\x8F';
                text += static_cast<char>(0xB0 + next() % 0x3E);
                text += static_cast<char>(0xA1 + next() % 0x5E);
            }
        }
        text += utf8 ? "\xE4\xBC\x9A\xE8\xAD\xB0 ok\r\n" : "\xB2\xF1\xB5\xC4 ok\r\n";
    }
    return text;
}

// The generated log in the given form (or a foreign one), as a file removed at exit.
struct TLogFile {
    std::string path;
    size_t size = 0;
    TLogFile(bool utf8, bool foreign) {
        std::string log;
        bench::TLogShape shape;
        shape.Bytes = 16ull << 20;
        if (!foreign) bench::GenerateLog(shape, [&](const std::string& block) { log += block; });
        const std::string text = foreign ? Foreign(utf8)
                                 : utf8  ? sjis::Cp932ToUtf8(log)
                                         : bench::ToEucJp(log);
        char name[] = "/tmp/velk-bench-convert-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write the log");
        close(fd);
        path = name;
        size = text.size();
    }
    ~TLogFile() { unlink(path.c_str()); }
};

const TLogFile& Log(bool utf8, bool foreign) {
    static const TLogFile u(true, false), e(false, false), fu(true, true), fe(false, true);
    return foreign ? (utf8 ? fu : fe) : (utf8 ? u : e);
}

// asIs: the UTF-8 log read as CP932, passed on unconverted: what the reads alone cost.
void Convert(benchmark::State& state, bool utf8, bool steps, bool asIs = false,
             bool foreign = false) {
    if (steps && !engine::ConvertStepsAvailable()) {
        state.SkipWithError("not on this processor");
        return;
    }
    const TLogFile& log = Log(utf8, foreign);
    constexpr size_t kBlock = 256 << 10;
    std::vector<char> buffer(kBlock);
    const int fd = open(log.path.c_str(), O_RDONLY);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        engine::TLogSource source(fd, log.path,
                                  asIs   ? engine::TInputEncoding::Cp932
                                  : utf8 ? engine::TInputEncoding::Utf8
                                         : engine::TInputEncoding::EucJp,
                                  kBlock);
        source.UseSteps(steps);
        size_t out = 0;
        while (const size_t n = source.Read(buffer.data(), buffer.size())) out += n;
        benchmark::DoNotOptimize(out);
    }
    close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size));
}

void BM_Utf8Steps(benchmark::State& state) {
    Convert(state, true, true);
}
void BM_Utf8OneByOne(benchmark::State& state) {
    Convert(state, true, false);
}
void BM_EucJpSteps(benchmark::State& state) {
    Convert(state, false, true);
}
void BM_EucJpOneByOne(benchmark::State& state) {
    Convert(state, false, false);
}
void BM_Utf8ReadOnly(benchmark::State& state) {
    Convert(state, true, false, true);
}
void BM_ForeignUtf8Steps(benchmark::State& state) {
    Convert(state, true, true, false, true);
}
void BM_ForeignUtf8OneByOne(benchmark::State& state) {
    Convert(state, true, false, false, true);
}
void BM_ForeignEucJpSteps(benchmark::State& state) {
    Convert(state, false, true, false, true);
}
void BM_ForeignEucJpOneByOne(benchmark::State& state) {
    Convert(state, false, false, false, true);
}

}  // namespace

BENCHMARK(BM_Utf8Steps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8OneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EucJpSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EucJpOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ReadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForeignUtf8Steps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForeignUtf8OneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForeignEucJpSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForeignEucJpOneByOne)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
