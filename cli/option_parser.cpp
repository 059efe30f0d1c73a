// Command lines through getopt_long.
#include "cli/option_parser.h"

#include <getopt.h>

#include <cstring>

namespace cli {
namespace {

// Values getopt_long returns for options; short options return their letter.
constexpr int kLongBase = 256;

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

ParseResult WalkOptions(
    const std::vector<std::string>& args, const std::vector<TOptionSpec>& specs,
    const std::function<TWalkStep(size_t option, const std::string& value)>& onOption,
    const std::function<TWalkStep(const std::string& operand)>& onOperand, std::string& error) {
    // "-": operands come back in order as option 1, whatever POSIXLY_CORRECT says; ":": a
    // missing value is told apart from an unknown option.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    for (size_t i = 0; i < specs.size(); ++i) {
        const char* name = specs[i].Name;
        if (name[1] != '-') {
            shortOptions += name[1];
            if (specs[i].Value) shortOptions += ':';
        } else {
            longOptions.push_back({name + 2, specs[i].Value ? required_argument : no_argument,
                                   nullptr, kLongBase + static_cast<int>(i)});
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    copies.push_back("velk");
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    std::vector<int> seen(specs.size(), 0);
    opterr = 0;
    optind = 0;  // glibc: start afresh
    for (;;) {
        // The argument getopt is about to read: options never share one here (a cluster is
        // refused at its first letter).
        const int at = optind == 0 ? 1 : optind;
        const int c =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (c == -1) break;
        const std::string arg = at < argc ? copies[static_cast<size_t>(at)] : std::string();
        if (c == 1) {
            const TWalkStep step = onOperand(optarg);
            if (step != TWalkStep::Next) return ResultOf(step);
            continue;
        }
        if (c == '?') {
            error = "unknown option: " + arg;
            return ParseResult::UsageError;
        }
        if (c == ':') {
            error = arg.substr(0, arg.find('=')) + " needs a value";
            return ParseResult::UsageError;
        }
        size_t option = specs.size();
        if (c >= kLongBase) {
            option = static_cast<size_t>(c - kLongBase);
            // Named whole, not abbreviated.
            if (arg.substr(0, arg.find('=')) != specs[option].Name) {
                error = "unknown option: " + arg;
                return ParseResult::UsageError;
            }
        } else {
            for (size_t i = 0; i < specs.size(); ++i)
                if (specs[i].Name[1] == c && specs[i].Name[2] == '\0') option = i;
            if (option == specs.size() || arg != specs[option].Name) {
                error = "unknown option: " + arg;
                return ParseResult::UsageError;
            }
        }
        if (specs[option].Once && seen[option]++ > 0) {
            error = std::string(specs[option].Name) + " given twice";
            return ParseResult::UsageError;
        }
        const TWalkStep step =
            onOption(option, specs[option].Value && optarg != nullptr ? optarg : "");
        if (step != TWalkStep::Next) return ResultOf(step);
    }
    for (int i = optind; i < argc; ++i) {
        const TWalkStep step = onOperand(copies[static_cast<size_t>(i)]);
        if (step != TWalkStep::Next) return ResultOf(step);
    }
    return ParseResult::Ok;
}

}  // namespace cli
