// Adding paths to the log list (a first start's command line, a later start's hand-over, a big
// drop): n paths of real files are added, then the same n again spelled differently (all
// refused), against the reference of what any "already listed?" test must at least do: one
// identity look-up (a stat and a path cleaning) per path. The ratio stays flat as n grows when
// adding is linear; it would grow with n if every path were compared with every listed one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/log_file_list.h"
#include "app/settings.h"

namespace {

constexpr int kSizes[] = {1000, 10000};

// n real files in a fresh folder, and each path spelled a second way ("dir/./name").
struct Files {
    std::string folder;
    std::vector<std::string> paths, respelled;
};

const Files& FilesOf(int n) {
    static std::map<int, Files> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    Files f;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velk-bench-list-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    f.folder = pattern;
    for (int i = 0; i < n; ++i) {
        const std::string name = "MES_" + std::to_string(i) + ".LOG";
        std::ofstream(f.folder + "/" + name) << "log";
        f.paths.push_back(f.folder + "/" + name);
        f.respelled.push_back(f.folder + "/./" + name);
    }
    return made.emplace(n, std::move(f)).first->second;
}

void BM_IdentifyEachPath(benchmark::State& state) {
    const Files& f = FilesOf(static_cast<int>(state.range(0)));
    const auto identify = app::SystemEnvironment().Identify;
    for (auto _ : state) {
        size_t n = 0;
        for (const std::string& p : f.paths) n += identify(p).Exists;
        for (const std::string& p : f.respelled) n += identify(p).Exists;
        benchmark::DoNotOptimize(n);
    }
}

void BM_AddLogFiles(benchmark::State& state) {
    const Files& f = FilesOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app::TLogFileList list(app::SystemEnvironment().Identify);
        for (const std::string& p : f.paths) list.AddLogFile(p);
        for (const std::string& p : f.respelled) list.AddLogFile(p);
        if (list.Count() != static_cast<int>(f.paths.size())) std::abort();
    }
}

BENCHMARK(BM_IdentifyEachPath)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLogFiles)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);

// Keeps each run's time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto at = [&](const char* name, int n) {
        return reporter.seconds[std::string(name) + "/" + std::to_string(n)];
    };
    bool ok = true;
    for (const int n : kSizes) {
        const double ref = at("BM_IdentifyEachPath", n), add = at("BM_AddLogFiles", n);
        if (ref <= 0 || add <= 0) continue;
        std::printf("%5d paths (+%d again): adding / identifying = %.2f\n", n, n, add / ref);
    }
    const double small = at("BM_AddLogFiles", kSizes[0]), big = at("BM_AddLogFiles", kSizes[1]);
    if (small > 0 && big > 0) {
        std::printf("adding %d / adding %d = %.1f (10 is linear, 100 quadratic)\n", kSizes[1],
                    kSizes[0], big / small);
        std::printf("adding %d paths: %.3f of the 1 s goal\n", kSizes[1], big / 1.0);
        ok = big < 1.0;
    }
    for (const int n : kSizes) std::filesystem::remove_all(FilesOf(n).folder);
    return ok ? 0 : 1;
}
