// velk-posts' command line and the walk it is read by: argument vectors -> ParsePostsOptions,
// and the same vectors through WalkOptions with velk-tally's options, held against velk-tally's
// own parser, so that the tools can move onto the walk without a message changing.
//
// Input: the arguments, separated by NUL bytes (an input of n NULs gives n + 1 arguments).
//
// Checks: every usage error says what was wrong; every log, filter, pattern and the output file
// come from the arguments; --full never goes with standard input. Where velk-tally's parser
// accepts a command line, the walk accepts it too, with the same logs in the same order; where
// it refuses one with a message of the command line's shape (an unknown option, a missing
// value, an option given twice), the walk gives the same message.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/option_parser.h"
#include "cli/posts_options.h"
#include "cli/tally_options.h"
#include "fuzz/fuzz_check.h"

namespace {

// Whether value is an argument, or follows the first '=' of a "--name=value" argument.
bool Given(const std::vector<std::string>& args, const std::string& value) {
    for (const std::string& a : args) {
        if (a == value) return true;
        const size_t eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos &&
            a.compare(eq + 1, std::string::npos, value) == 0)
            return true;
    }
    return false;
}

const std::vector<cli::TOptionSpec> kTallySpecs = {
    {"--by", true, true},     {"--dates", true, false},    {"--numbers", true, false},
    {"--quote", true, true},  {"--encoding", true, true},  {"--input-encoding", true, true},
    {"--format", true, true}, {"--verbose", false, false}, {"-o", true, true},
    {"--help", false, false}, {"-h", false, false},        {"--version", false, false},
};

bool CommandLineMessage(const std::string& error) {
    return error.starts_with("unknown option: ") ||
           (error.starts_with("-") &&
            (error.ends_with(" needs a value") ||
             (error.ends_with(" given twice") && error != "- given twice")));
}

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

void CheckWalkAgainstTally(const std::vector<std::string>& args) {
    cli::TallyOptions tally;
    std::string tallyError;
    const cli::ParseResult want = cli::ParseTallyOptions(args, tally, tallyError);
    std::vector<std::string> operands;
    std::string error;
    const cli::ParseResult got = cli::WalkOptions(
        args, kTallySpecs,
        [](size_t option, const std::string&) {
            const std::string name = kTallySpecs[option].Name;
            if (name == "--help" || name == "-h") return cli::TWalkStep::Help;
            return name == "--version" ? cli::TWalkStep::Done : cli::TWalkStep::Next;
        },
        [&operands](const std::string& operand) {
            operands.push_back(operand);
            return cli::TWalkStep::Next;
        },
        error);
    if (got == cli::ParseResult::UsageError) VELK_FUZZ_CHECK(CommandLineMessage(error));
    if (want == cli::ParseResult::Ok) {
        VELK_FUZZ_CHECK(got == cli::ParseResult::Ok);
        if (!tally.version) VELK_FUZZ_CHECK(operands == tally.logs);
    } else if (want == cli::ParseResult::UsageError && CommandLineMessage(tallyError)) {
        VELK_FUZZ_CHECK(got == cli::ParseResult::UsageError && error == tallyError);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    for (std::string_view a : velk_fuzz::SplitAll(velk_fuzz::Bytes(data, size), '\0'))
        args.emplace_back(a);
    CheckPosts(args);
    CheckWalkAgainstTally(args);
    return 0;
}
