// The four tools' parsers on the one getopt walk, held against the hand-written parsers they
// replace (legacy_options.cpp): every argument vector through both, for each tool.
//
// Input: the arguments, separated by NUL bytes (an input of n NULs gives n + 1 arguments); the
// corpora of tally_args, posts_args and match_args serve as they are.
//
// Checks: the same result, the same message for a usage error, and for a command line read the
// same options in every field. One difference is meant: velk-posts' first walk told an
// abbreviated option lacking its value ("--form" last) as "--form needs a value", where
// velk-tally always said "unknown option: --form"; now every tool says the latter.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/legacy_options.h"

namespace {

template <class Options, class Same>
void Agree(const char* tool, const std::vector<std::string>& args,
           cli::ParseResult (*now)(const std::vector<std::string>&, Options&, std::string&),
           cli::ParseResult (*before)(const std::vector<std::string>&, Options&, std::string&),
           const Same& same, const std::vector<std::string>& names = {}) {
    Options got, want;
    std::string gotError, wantError;
    const cli::ParseResult g = now(args, got, gotError);
    const cli::ParseResult w = before(args, want, wantError);
    if (!names.empty() && w == cli::ParseResult::UsageError &&
        wantError.ends_with(" needs a value")) {
        const std::string name = wantError.substr(0, wantError.size() - 14);
        bool known = false, isArg = false;
        for (const std::string& n : names) known = known || n == name;
        for (const std::string& a : args) isArg = isArg || a == name;
        if (!known && isArg && !wantError.starts_with("unknown option: "))
            wantError = "unknown option: " + name;
    }
    const bool agree = g == w && (w != cli::ParseResult::UsageError || gotError == wantError) &&
                       (w != cli::ParseResult::Ok || same(got, want));
    if (!agree) {
        std::fprintf(stderr, "%s: %d '%s' against %d '%s'\n", tool, static_cast<int>(g),
                     gotError.c_str(), static_cast<int>(w), wantError.c_str());
        for (const std::string& a : args) std::fprintf(stderr, "  arg '%s'\n", a.c_str());
    }
    VELK_FUZZ_CHECK(agree);
}

bool SameRun(const cli::RunOptions& a, const cli::RunOptions& b) {
    return a.period == b.period && a.from == b.from && a.to == b.to && a.quote == b.quote &&
           a.encoding == b.encoding && a.inputEncoding == b.inputEncoding &&
           a.verbose == b.verbose && a.output == b.output && a.logs == b.logs &&
           a.stdinLog == b.stdinLog && a.version == b.version;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    for (std::string_view a : velk_fuzz::SplitAll(velk_fuzz::Bytes(data, size), '\0'))
        args.emplace_back(a);

    Agree<cli::MatchOptions>("velk-match", args, cli::ParseMatchOptions, legacy::ParseMatchOptions,
                             [](const cli::MatchOptions& a, const cli::MatchOptions& b) {
                                 return a.lf == b.lf && a.fuzzy == b.fuzzy && a.hex == b.hex &&
                                        a.pattern == b.pattern;
                             });
    Agree<cli::TallyOptions>("velk-tally", args, cli::ParseTallyOptions, legacy::ParseTallyOptions,
                             [](const cli::TallyOptions& a, const cli::TallyOptions& b) {
                                 return SameRun(a, b) && a.by == b.by &&
                                        a.fullPaths == b.fullPaths && a.format == b.format;
                             });
    Agree<cli::RoomsOptions>("velk-rooms", args, cli::ParseRoomsOptions, legacy::ParseRoomsOptions,
                             [](const cli::RoomsOptions& a, const cli::RoomsOptions& b) {
                                 return a.mainFolder == b.mainFolder &&
                                        a.winePrefix == b.winePrefix &&
                                        a.logFolder == b.logFolder && a.encoding == b.encoding &&
                                        a.command == b.command && a.descending == b.descending &&
                                        a.forum == b.forum;
                             });
    Agree<cli::PostsOptions>("velk-posts", args, cli::ParsePostsOptions, legacy::ParsePostsOptions,
                             [](const cli::PostsOptions& a, const cli::PostsOptions& b) {
                                 return SameRun(a, b) && a.hasMember == b.hasMember &&
                                        a.hasGrep == b.hasGrep && a.hasTitle == b.hasTitle &&
                                        a.member == b.member && a.grep == b.grep &&
                                        a.title == b.title && a.format == b.format &&
                                        a.full == b.full;
                             },
                             {"--member", "--grep", "--title", "--dates", "--numbers", "--quote",
                              "--input-encoding", "--format", "--encoding", "-o"});
    return 0;
}
