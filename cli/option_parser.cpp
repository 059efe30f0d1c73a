// Command lines through getopt_long.
#include "cli/option_parser.h"

#include <getopt.h>

#include <cstdio>

#include "cli/common_text.h"

namespace cli {
namespace {

// Values getopt_long returns for options; short options return their letter.
constexpr int kLongBase = 256;

// Next and Done both map to Ok, so a handler returning Done ends the walk successfully without
// reading the remaining arguments.
ParseResult ResultOf(TWalkStep step) {
    switch (step) {
        case TWalkStep::Help:
            return ParseResult::Help;
        case TWalkStep::UsageError:
            return ParseResult::UsageError;
        case TWalkStep::Next:
        case TWalkStep::Done:
            break;
    }
    return ParseResult::Ok;
}

}  // namespace

ParseResult WalkOptions(const std::vector<std::string>& args, const std::vector<TOptionSpec>& specs,
                        const TOperandHandler& onOperand, std::string& error) {
    // "-": operands come back in order as option 1, whatever POSIXLY_CORRECT says; ":": a
    // missing value is told apart from an unknown option.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    for (size_t i = 0; i < specs.size(); ++i) {
        const char* name = specs[i].Name;
        const bool value = (specs[i].Form & kValue) != 0;
        // Names are "-x" or "--name". A second character other than '-' makes a short option of
        // that letter, and a value form adds ':' so getopt demands its argument.
        if (name[1] != '-') {
            shortOptions += name[1];
            if (value) shortOptions += ':';
        } else {
            // Long options return kLongBase plus the spec's index, above any letter value. name +
            // 2 skips the "--".
            longOptions.push_back({name + 2, value ? required_argument : no_argument, nullptr,
                                   kLongBase + static_cast<int>(i)});
        }
    }
    // The all-zero entry ends getopt_long's table.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long needs a mutable argv with a program name first. copies own the strings, so
    // args[i] becomes argv[i + 1].
    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    copies.push_back("velk");
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());
    const auto named = [&specs](const std::string& name) {
        for (size_t i = 0; i < specs.size(); ++i)
            if (name == specs[i].Name) return i;
        return specs.size();
    };

    // Per spec, how often it was given; only kOnce specs consult it.
    std::vector<int> seen(specs.size(), 0);
    // Silences getopt's own messages; every error is reported through error instead.
    opterr = 0;
    optind = 0;  // glibc: start afresh
    for (;;) {
        // The argument getopt is about to read: options never share one here (a cluster is
        // refused at its first letter).
        const int at = optind == 0 ? 1 : optind;
        const int c =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (c == -1) break;
        // The whole argument getopt just read, as "--lf=1", used for the name lookup and for
        // messages.
        const std::string arg = at < argc ? copies[static_cast<size_t>(at)] : std::string();
        if (c == 1) {
            const TWalkStep step = onOperand(optarg, error);
            if (step != TWalkStep::Next) return ResultOf(step);
            continue;
        }
        // getopt takes an abbreviation for its option, and a cluster for its letters: here
        // an option is named whole or not at all ("--form" lacking a value is still unknown).
        const size_t option = named(arg.substr(0, arg.find('=')));
        if (c == '?' || option == specs.size() ||
            (arg.find('=') != std::string::npos && arg.compare(0, 2, "--") != 0)) {
            error = "unknown option: " + arg;
            return ParseResult::UsageError;
        }
        if (c == ':') {
            error = arg + " needs a value";
            return ParseResult::UsageError;
        }
        // A kOnce option is refused on its second appearance; the count rises after the check.
        if ((specs[option].Form & kOnce) != 0 && seen[option]++ > 0) {
            error = std::string(specs[option].Name) + " given twice";
            return ParseResult::UsageError;
        }
        // Only value options receive optarg; flags always get an empty string.
        const TWalkStep step = specs[option].Take(
            (specs[option].Form & kValue) != 0 && optarg != nullptr ? optarg : "", error);
        if (step != TWalkStep::Next) return ResultOf(step);
    }
    // In this ordering mode getopt returns operands as 1, so what remains here are the arguments
    // after "--", given to onOperand in order.
    for (int i = optind; i < argc; ++i) {
        const TWalkStep step = onOperand(copies[static_cast<size_t>(i)], error);
        if (step != TWalkStep::Next) return ResultOf(step);
    }
    return ParseResult::Ok;
}

// Stores the message and returns UsageError, so a handler can refuse in one return statement.
TWalkStep Refuse(std::string& error, std::string message) {
    error = std::move(message);
    return TWalkStep::UsageError;
}

// The spec keeps a reference to set, which must outlive the walk. once is ORed into the form to
// forbid repeats.
TOptionSpec Flag(const char* name, bool& set, unsigned once) {
    return {name, kFlag | once, [&set](const std::string&, std::string&) {
                set = true;
                return TWalkStep::Next;
            }};
}

// Ignores any value and returns the fixed step, so Help stops the walk at this option.
TOptionSpec Stop(const char* name, TWalkStep step) {
    return {name, kFlag, [step](const std::string&, std::string&) { return step; }};
}

// Help prints the usage to stdout and gives 0. UsageError prints the message and usage to stderr
// and gives 2. Ok gives nullopt so the tool goes on.
std::optional<int> AnswerParse(ParseResult result, const char* tool, const std::string& error,
                               const char* usage) {
    switch (result) {
        case ParseResult::Help:
            std::fputs(usage, stdout);
            return 0;
        case ParseResult::UsageError:
            PrintUsageError(tool, error, usage);
            return 2;
        case ParseResult::Ok:
            break;
    }
    return std::nullopt;
}

// The message goes through PrintMessage, so control characters from an argument print as '?'. The
// usage follows after a blank line.
void PrintUsageError(const char* tool, const std::string& message, const char* usage) {
    PrintMessage(std::string(tool) + ": " + message);
    std::fprintf(stderr, "\n%s", usage);
}

}  // namespace cli
