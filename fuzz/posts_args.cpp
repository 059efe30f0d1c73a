// velk-posts' command line: argument vectors -> ParsePostsOptions.
//
// Input: the arguments, separated by NUL bytes (an input of n NULs gives n + 1 arguments).
//
// Checks: every usage error says what was wrong; help only where asked; every log, filter,
// pattern and the output file come from the arguments; --full never goes with standard input.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/posts_options.h"
#include "fuzz/fuzz_check.h"

namespace {

using velk_fuzz::Given;

void CheckPosts(const std::vector<std::string>& args) {
    cli::PostsOptions opt;
    std::string error;
    const cli::ParseResult result = cli::ParsePostsOptions(args, opt, error);
    if (result == cli::ParseResult::UsageError) VELK_FUZZ_CHECK(!error.empty());
    if (result == cli::ParseResult::Help)
        VELK_FUZZ_CHECK(Given(args, "--help") || Given(args, "-h"));
    if (result != cli::ParseResult::Ok || opt.version) return;
    for (const std::string& log : opt.logs) VELK_FUZZ_CHECK(Given(args, log));
    if (opt.hasMember) VELK_FUZZ_CHECK(!opt.member.empty() && Given(args, opt.member));
    if (opt.hasGrep) VELK_FUZZ_CHECK(Given(args, opt.grep));
    if (opt.hasTitle) VELK_FUZZ_CHECK(Given(args, opt.title));
    if (opt.quote != cli::PostsOptions().quote) VELK_FUZZ_CHECK(Given(args, opt.quote));
    if (!opt.output.empty()) VELK_FUZZ_CHECK(Given(args, opt.output));
    if (opt.full) VELK_FUZZ_CHECK(Given(args, "--full") && opt.stdinLog < 0);
    if (opt.stdinLog >= 0) VELK_FUZZ_CHECK(opt.logs.at(static_cast<size_t>(opt.stdinLog)) == "-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    for (std::string_view a : velk_fuzz::SplitAll(velk_fuzz::Bytes(data, size), '\0'))
        args.emplace_back(a);
    CheckPosts(args);
    return 0;
}
