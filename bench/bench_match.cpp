// Quote-pattern throughput: TAWKStr against Oniguruma (SJIS encoding) on the same lines.
//
// The lines imitate log bodies: CP932 Japanese text of 40-80 bytes, about 15% of them quoted
// with a mark after optional blanks. Both engines must pick the same lines with the same spans;
// the run prints MB/s for each and their ratio, and the time to compile the default pattern.
#include <benchmark/benchmark.h>
#include <oniguruma.h>

#include <chrono>
#include <cstdio>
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
        "日本語会議室発言文字数集計引用率期間番号今日明昨私僕彼方様子話題意見質問回答確認連絡予定時間場所"
        "問題解決方法説明理由結果報告資料参加者記録情報通信接続画面操作設定変更保存読込書込");
    const std::vector<std::string> kana = Chars(
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんが"
        "ぎぐげござじずぜぞだでどばびぶべぼぱぴぷぺぽっゃゅょアイウエオカキクケコサシスセソタチツテト");
    const std::vector<std::string> punct = Chars("、。「」（）！？・ー…");
    const std::vector<std::string> marks = {">", "|", sjis::Cp932("＞"), sjis::Cp932("｜"),
                                            sjis::Cp932("》"), sjis::Cp932("〉"), sjis::Cp932("≫")};
    const std::vector<std::string> blanks = {"", "", " ", "  ", sjis::Cp932("　")};
    const std::vector<std::string> words = {"OK", "PC", "98", "Windows", "NIFTY", "> ", "http", "1234"};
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
        if (onig_new(&reg_, p, p + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_SJIS, ONIG_SYNTAX_DEFAULT,
                     &info) != ONIG_NORMAL) {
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

void BM_VelkQuoteLines(benchmark::State& state) {
    const TAWKStr& awk = Velk();
    size_t quoted = 0;
    for (auto _ : state) {
        for (const auto& line : Lines()) quoted += awk.Match(line) > 0;
    }
    benchmark::DoNotOptimize(quoted);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}
BENCHMARK(BM_VelkQuoteLines)->Unit(benchmark::kMillisecond);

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

// Keeps the throughput of each run so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) mbps[r.benchmark_name()] = it->second / 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> mbps;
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
                std::fprintf(stderr, "differ: velk %d %d, oniguruma %d %d on \"%s\"\n", v.start, v.length, o.start,
                             o.length, sjis::Cp932ToUtf8(line).c_str());
        }
        quoted += v.start > 0;
    }
    std::printf("lines: %zu (%.1f MB), quoted: %zu (%.1f%%), differing: %zu\n", Lines().size(),
                static_cast<double>(TotalBytes()) / 1e6, quoted, 100.0 * static_cast<double>(quoted) / static_cast<double>(Lines().size()),
                differ);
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
    const double velk = reporter.mbps["BM_VelkQuoteLines"], onig = reporter.mbps["BM_OnigurumaQuoteLines"];
    if (velk > 0 && onig > 0)
        std::printf("\nvelk %.0f MB/s, oniguruma %.0f MB/s, ratio %.2fx (goal: at least 5x)\n", velk, onig, velk / onig);
    benchmark::Shutdown();
    return 0;
}
