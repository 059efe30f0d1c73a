// Quote-pattern throughput: TAWKStr against Oniguruma (SJIS encoding) on the same lines.
//
// The lines imitate log bodies: CP932 Japanese text of 40-80 bytes, about 15% of them quoted
// with a mark after optional blanks. Both engines must pick the same lines with the same spans;
// the run prints MB/s for each and their ratio, and the time to compile the default pattern.
//
// Compile time of hostile patterns (classes of thousands of overlapping ranges, alternations of
// thousands of characters) is printed against the smallest of each family, so that its growth
// with the pattern's size shows whatever the machine's speed; so is the search time of the worst
// lines found, against the shortest of each.
#include <benchmark/benchmark.h>
#include <oniguruma.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "regex/awkstr.h"
#include "sjis/convert.h"

namespace {

const char* const kDefaultQuote = "^[ 　]*[>|＞｜》〉≫].*$";

std::vector<std::string> Chars(const char* utf8) {
    const std::string cp = sjis::Cp932(utf8);
    std::vector<std::string> out;
    for (size_t i = 0; i < cp.size(); i += 2) out.push_back(cp.substr(i, 2));
    return out;
}

std::vector<std::string> MakeLines(size_t count) {
    const std::vector<std::string> kanji = Chars(
        "日本語会議室発言文字数集計引用率期間番号今日明昨私僕彼方様子話題意見質問回答確認連絡予定時"
        "間場所"
        "問題解決方法説明理由結果報告資料参加者記録情報通信接続画面操作設定変更保存読込書込");
    const std::vector<std::string> kana = Chars(
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわを"
        "んが"
        "ぎぐげござじずぜぞだでどばびぶべぼぱぴぷぺぽっゃゅょアイウエオカキクケコサシスセソタチツテ"
        "ト");
    const std::vector<std::string> punct = Chars("、。「」（）！？・ー…");
    const std::vector<std::string> marks = {">",
                                            "|",
                                            sjis::Cp932("＞"),
                                            sjis::Cp932("｜"),
                                            sjis::Cp932("》"),
                                            sjis::Cp932("〉"),
                                            sjis::Cp932("≫")};
    const std::vector<std::string> blanks = {"", "", " ", "  ", sjis::Cp932("　")};
    const std::vector<std::string> words = {"OK",    "PC", "98",   "Windows",
                                            "NIFTY", "> ", "http", "1234"};
    std::mt19937 rng(1987);
    std::vector<std::string> lines;
    lines.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        std::string line;
        if (rng() % 100 < 15) {
            line += blanks[rng() % blanks.size()] + marks[rng() % marks.size()];
            if (rng() % 2) line += ' ';
        }
        const size_t target = 40 + rng() % 41;
        while (line.size() < target) {
            const unsigned r = rng() % 100;
            if (r < 45)
                line += kana[rng() % kana.size()];
            else if (r < 80)
                line += kanji[rng() % kanji.size()];
            else if (r < 92)
                line += punct[rng() % punct.size()];
            else
                line += words[rng() % words.size()];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

struct Span {
    int32_t start, length;
    bool operator==(const Span&) const = default;
};

const std::vector<std::string>& Lines() {
    static const std::vector<std::string> lines = MakeLines(200000);
    return lines;
}

size_t TotalBytes() {
    size_t n = 0;
    for (const auto& l : Lines()) n += l.size();
    return n;
}

class Onig {
public:
    Onig() {
        OnigEncoding enc = ONIG_ENCODING_SJIS;
        onig_initialize(&enc, 1);
        const std::string pattern = sjis::Cp932(kDefaultQuote);
        const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
        OnigErrorInfo info;
        if (onig_new(&reg_, p, p + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_SJIS,
                     ONIG_SYNTAX_DEFAULT, &info) != ONIG_NORMAL) {
            std::fprintf(stderr, "oniguruma refused the pattern\n");
            std::abort();
        }
        region_ = onig_region_new();
    }
    ~Onig() {
        onig_region_free(region_, 1);
        onig_free(reg_);
        onig_end();
    }
    Span Search(const std::string& line) {
        const auto* s = reinterpret_cast<const OnigUChar*>(line.data());
        const auto* e = s + line.size();
        const int r = onig_search(reg_, s, e, s, e, region_, ONIG_OPTION_NONE);
        if (r < 0) return {0, 0};
        return {r + 1, region_->end[0] - region_->beg[0]};
    }

private:
    regex_t* reg_ = nullptr;
    OnigRegion* region_ = nullptr;
};

Onig& OnigEngine() {
    static Onig onig;
    return onig;
}

const TAWKStr& Velk() {
    static TAWKStr* awk = [] {
        auto* a = new TAWKStr;
        a->SetRegExp(sjis::Cp932(kDefaultQuote));
        return a;
    }();
    return *awk;
}

// The quote test over the generated lines: test(awk, line) > 0 for a quoted one.
template <class Test>
void QuoteLines(benchmark::State& state, Test test) {
    const TAWKStr& awk = Velk();
    size_t quoted = 0;
    for (auto _ : state) {
        for (const auto& line : Lines()) quoted += test(awk, line) > 0;
    }
    benchmark::DoNotOptimize(quoted);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}

void BM_VelkQuoteLines(benchmark::State& state) {
    QuoteLines(state, [](const TAWKStr& awk, const std::string& line) { return awk.Match(line); });
}
BENCHMARK(BM_VelkQuoteLines)->Unit(benchmark::kMillisecond);

// The same lines as the tally's quote test takes them: as lines (no LF), most refused at their
// first byte.
void BM_VelkQuoteLinesAsLines(benchmark::State& state) {
    QuoteLines(state,
               [](const TAWKStr& awk, const std::string& line) { return awk.MatchLine(line); });
}
BENCHMARK(BM_VelkQuoteLinesAsLines)->Unit(benchmark::kMillisecond);

void BM_OnigurumaQuoteLines(benchmark::State& state) {
    Onig& onig = OnigEngine();
    size_t quoted = 0;
    for (auto _ : state) {
        for (const auto& line : Lines()) quoted += onig.Search(line).start > 0;
    }
    benchmark::DoNotOptimize(quoted);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}
BENCHMARK(BM_OnigurumaQuoteLines)->Unit(benchmark::kMillisecond);

void BM_CompileDefaultPattern(benchmark::State& state) {
    const std::string pattern = sjis::Cp932(kDefaultQuote);
    for (auto _ : state) {
        TAWKStr awk;  // a fresh cache, so the pattern is really compiled
        awk.SetRegExp(pattern);
        benchmark::DoNotOptimize(awk.CurrentDFA().States.size());
    }
}
BENCHMARK(BM_CompileDefaultPattern)->Unit(benchmark::kMicrosecond);

// n ranges of 0x2001 codes, each starting 7 codes after the one before: every range overlaps
// the next thousand or so. Written as "\xLLLL-\xHHHH", 13 bytes a range.
std::string OverlappingRanges(int64_t n) {
    std::string items;
    char buf[16];
    for (int64_t i = 0; i < n; ++i) {
        const unsigned lo = 0x1000 + 7 * static_cast<unsigned>(i);
        std::snprintf(buf, sizeof buf, "\\x%04x-\\x%04x", lo, lo + 0x2000);
        items += buf;
    }
    return items;
}

// Compiles pattern in a fresh component; whether it is refused is the benchmark's label.
void CompileInFreshComponent(benchmark::State& state, const std::string& pattern) {
    bool refused = false;
    for (auto _ : state) {
        TAWKStr awk;
        try {
            awk.SetRegExp(pattern);
        } catch (const ERegExpParser&) {
            refused = true;
        }
        benchmark::DoNotOptimize(awk.CurrentDFA().States.size());
    }
    state.SetLabel(std::to_string(pattern.size()) + " bytes, " +
                   (refused ? "refused" : "compiled"));
}

// A class of overlapping ranges: each range is the alternation of the many pieces the others
// cut it into, too many for the automaton, so the pattern is refused.
void BM_CompileOverlappingClass(benchmark::State& state) {
    CompileInFreshComponent(state, "[" + OverlappingRanges(state.range(0)) + "]");
}
BENCHMARK(BM_CompileOverlappingClass)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

// The same ranges negated: what is left of '.' is two ranges, a small automaton.
void BM_CompileOverlappingNegatedClass(benchmark::State& state) {
    CompileInFreshComponent(state, "[^" + OverlappingRanges(state.range(0)) + "]");
}
BENCHMARK(BM_CompileOverlappingNegatedClass)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

// An alternation of n distinct characters and '.', whose widest range they cut into n + 2 pieces.
void BM_CompileCharsAndDot(benchmark::State& state) {
    std::string pattern;
    char buf[16];
    for (int64_t i = 0; i < state.range(0); ++i) {
        std::snprintf(buf, sizeof buf, "\\x%04x|", 0x100 + static_cast<unsigned>(i));
        pattern += buf;
    }
    CompileInFreshComponent(state, pattern + ".");
}
BENCHMARK(BM_CompileCharsAndDot)->Arg(2500)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The worst searches found: a pattern whose automaton cycles through five states or more, on one
// long line without the character that would end a match, so that a run from every start goes
// through the cycle to the line's end. Trying one start after another, each doubling of the
// line cost four times as much (193 s for the first at 256 KiB); the growth against the 64 KiB
// line is printed next to what linear growth would be.
struct HostileCase {
    const char* pattern;  // UTF-8
    const char* unit;     // the line repeats it
};
const HostileCase kHostile[] = {
    {"(xxxxx)*y", "x"},
    {"(.....)*Q", "あ"},
    {"(xxxxx)*$", "x"},  // '$' is tried wherever a run stops
};

void BM_HostileLine(benchmark::State& state) {
    const HostileCase& c = kHostile[state.range(0)];
    const std::string unit = sjis::Cp932(c.unit);
    std::string line;
    while (line.size() + unit.size() <= static_cast<size_t>(state.range(1))) line += unit;
    line += 'z';
    TAWKStr awk;
    awk.SetRegExp(sjis::Cp932(c.pattern));
    int32_t found = 0;
    for (auto _ : state) found += awk.Match(line);
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    state.SetLabel(c.pattern);
}
BENCHMARK(BM_HostileLine)
    ->ArgsProduct({{0, 1, 2}, {64 << 10, 128 << 10, 256 << 10}})
    ->Unit(benchmark::kMillisecond);

// Keeps the throughput and CPU time of each run so that ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) mbps[r.benchmark_name()] = it->second / 1e6;
            cpuSeconds[r.benchmark_name()] =
                r.cpu_accumulated_time / static_cast<double>(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> mbps;
    // CPU time per iteration: on a machine others are busy on it says more than wall time.
    std::map<std::string, double> cpuSeconds;

    // How compile time grows with the size of a family's pattern, against its smallest size.
    void PrintGrowth(const std::string& family, int64_t base, std::initializer_list<int64_t> sizes,
                     const char* what = "items") {
        const double t0 = cpuSeconds[family + "/" + std::to_string(base)];
        if (t0 <= 0) return;
        std::printf("%s: CPU time against %lld %s:", family.c_str(), static_cast<long long>(base),
                    what);
        for (int64_t n : sizes) {
            const double t = cpuSeconds[family + "/" + std::to_string(n)];
            if (t > 0)
                std::printf("  %lld %s %.1fx (linear %.0fx)", static_cast<long long>(n), what,
                            t / t0, static_cast<double>(n) / static_cast<double>(base));
        }
        std::printf("\n");
    }
};

bool SameLinesAndSpans() {
    const TAWKStr& awk = Velk();
    Onig& onig = OnigEngine();
    size_t quoted = 0, differ = 0;
    for (const auto& line : Lines()) {
        Span v;
        awk.Match(line, v.start, v.length);
        const Span o = onig.Search(line);
        if (!(v == o)) {
            if (++differ <= 5)
                std::fprintf(stderr, "differ: velk %d %d, oniguruma %d %d on \"%s\"\n", v.start,
                             v.length, o.start, o.length, sjis::Cp932ToUtf8(line).c_str());
        }
        quoted += v.start > 0;
    }
    std::printf("lines: %zu (%.1f MB), quoted: %zu (%.1f%%), differing: %zu\n", Lines().size(),
                static_cast<double>(TotalBytes()) / 1e6, quoted,
                100.0 * static_cast<double>(quoted) / static_cast<double>(Lines().size()), differ);
    return differ == 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!SameLinesAndSpans()) {
        std::fprintf(stderr, "the two engines disagree\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double velk = reporter.mbps["BM_VelkQuoteLines"],
                 onig = reporter.mbps["BM_OnigurumaQuoteLines"];
    if (velk > 0 && onig > 0)
        std::printf("\nvelk %.0f MB/s, oniguruma %.0f MB/s, ratio %.2fx (goal: at least 5x)\n",
                    velk, onig, velk / onig);
    reporter.PrintGrowth("BM_CompileOverlappingClass", 500, {2000, 4000});
    reporter.PrintGrowth("BM_CompileOverlappingNegatedClass", 500, {2000, 4000});
    reporter.PrintGrowth("BM_CompileCharsAndDot", 2500, {10000, 20000});
    for (size_t i = 0; i < std::size(kHostile); ++i) {
        const std::string family = "BM_HostileLine/" + std::to_string(i);
        reporter.PrintGrowth(family, 65536, {131072, 262144}, "bytes");
        const double mbps = reporter.mbps[family + "/262144"];
        if (mbps > 0 && velk > 0)
            std::printf("  %s on 256 KiB: %.0f MB/s, %.3fx the default pattern's\n",
                        kHostile[i].pattern, mbps, mbps / velk);
    }
    benchmark::Shutdown();
    return 0;
}
