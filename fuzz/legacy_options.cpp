// The four command-line parsers as they stood before they moved onto one walk, kept only to hold
// the new ones against them (options_agree).
#include <getopt.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/match_options.h"
#include "cli/posts_options.h"
#include "cli/rooms_options.h"
#include "cli/tally_options.h"

namespace legacy {

using namespace cli;

// Describes one option to WalkOptions. The second character of Name decides its kind: anything but
// '-' makes it a short option whose letter is Name[1] (so "-o" is 'o'), otherwise it is a long
// option named by Name from its third character on. Every Name needs at least two characters.
struct TOptionSpec {
    const char* Name;    // "--member", or "-o" for a short option
    bool Value = false;  // takes a value
    bool Once = false;   // a second one is a usage error
};

// What a step of the walk says: go on; stop, the command line read (--version); stop for
// --help; stop at a usage error (error set).
enum class TWalkStep { Next, Done, Help, UsageError };

// Walks args (without the program's name) in order: each option to onOption (its index in
// specs and its value, empty for an option without one), each operand to onOperand. A step
// other than Next ends the walk: Ok for Next to the end and for Done. A usage error of the
// command line itself ends it too, with error set.
ParseResult WalkOptions(
    const std::vector<std::string>& args, const std::vector<TOptionSpec>& specs,
    const std::function<TWalkStep(size_t option, const std::string& value)>& onOption,
    const std::function<TWalkStep(const std::string& operand)>& onOperand, std::string& error);

namespace {

// Values getopt_long returns for options; short options return their letter.
constexpr int kLongBase = 256;

// Next and Done both come out as Ok. Done is how --version stops the walk early without it
// counting as a failure.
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

// Turns specs into getopt_long's two tables, then maps each answer back to a spec index. For specs
// {"--member", value} and {"-o", value} the short string becomes "-:o:" and the long table
// {"member", required_argument, nullptr, 256}. getopt_long then returns 256 + index for a long
// option and the letter for a short one.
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
        // A short option adds its letter, followed by ':' when it takes a value, so getopt reads
        // that value from the next argument.
        if (name[1] != '-') {
            shortOptions += name[1];
            if (specs[i].Value) shortOptions += ':';
        } else {
            longOptions.push_back({name + 2, specs[i].Value ? required_argument : no_argument,
                                   nullptr, kLongBase + static_cast<int>(i)});
        }
    }
    // getopt_long finds the end of the long table by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long wants writable char* and skips argv[0], so the args are copied after a program
    // name. argv points into these copies, which therefore must stay unchanged until the walk
    // returns.
    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    copies.push_back("velk");
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // argc counts the strings only, not the trailing null pointer that getopt also expects.
    const int argc = static_cast<int>(copies.size());

    // Counts each spec's uses, for the Once rule below.
    std::vector<int> seen(specs.size(), 0);
    // Keeps getopt from printing its own messages; errors reach the caller only through error.
    opterr = 0;
    // getopt keeps its place in globals, so without this reset a second walk in the same process
    // would go on from where the previous one stopped.
    optind = 0;  // glibc: start afresh
    for (;;) {
        // The argument getopt is about to read: options never share one here (a cluster is
        // refused at its first letter).
        const int at = optind == 0 ? 1 : optind;
        // The answers used below: 1 for an operand (from the leading '-'), '?' for an unknown
        // option, ':' for a missing value, a letter for a short option, kLongBase + index for a
        // long one, -1 at the end.
        const int c =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        // With the leading '-', -1 comes only at the end of the arguments or after "--". The loop
        // after this one hands on whatever lies from optind on.
        if (c == -1) break;
        // The whole argument getopt just read, used in the messages and the whole-name checks. It
        // is empty if getopt has gone past the last argument.
        const std::string arg = at < argc ? copies[static_cast<size_t>(at)] : std::string();
        // The operand's text is in optarg, so operands reach onOperand in the order they were
        // written, mixed with the options.
        if (c == 1) {
            const TWalkStep step = onOperand(optarg);
            if (step != TWalkStep::Next) return ResultOf(step);
            continue;
        }
        if (c == '?') {
            error = "unknown option: " + arg;
            return ParseResult::UsageError;
        }
        // The message names the option without its value. For args {"--member"} it reads "--member
        // needs a value".
        if (c == ':') {
            error = arg.substr(0, arg.find('=')) + " needs a value";
            return ParseResult::UsageError;
        }
        // specs.size() means no spec found so far.
        size_t option = specs.size();
        // An answer of 258, for example, means spec 2. getopt_long also accepts a unique
        // abbreviation such as "--mem=x" for --member. Comparing the text before '=' with the full
        // Name refuses it.
        if (c >= kLongBase) {
            option = static_cast<size_t>(c - kLongBase);
            // Named whole, not abbreviated.
            if (arg.substr(0, arg.find('=')) != specs[option].Name) {
                error = "unknown option: " + arg;
                return ParseResult::UsageError;
            }
        } else {
            // A letter belongs to the spec whose Name is exactly '-' followed by that letter.
            for (size_t i = 0; i < specs.size(); ++i)
                if (specs[i].Name[1] == c && specs[i].Name[2] == '\0') option = i;
            // The whole argument must be the bare option. "-ofile" (value attached) and a cluster
            // such as "-hx" both come back as their first letter, but they differ from Name here
            // and are refused as unknown.
            if (option == specs.size() || arg != specs[option].Name) {
                error = "unknown option: " + arg;
                return ParseResult::UsageError;
            }
        }
        // The post-increment lets the first use through, since seen is still 0. The second use of
        // a Once option then fails.
        if (specs[option].Once && seen[option]++ > 0) {
            error = std::string(specs[option].Name) + " given twice";
            return ParseResult::UsageError;
        }
        // optarg is used only for a spec that takes a value and only when it is set, so an option
        // without a value always gets "".
        const TWalkStep step =
            onOption(option, specs[option].Value && optarg != nullptr ? optarg : "");
        if (step != TWalkStep::Next) return ResultOf(step);
    }
    // After "--", optind points at the first argument behind it. Everything from there on is an
    // operand, even text starting with '-'.
    for (int i = optind; i < argc; ++i) {
        const TWalkStep step = onOperand(copies[static_cast<size_t>(i)]);
        if (step != TWalkStep::Next) return ResultOf(step);
    }
    return ParseResult::Ok;
}

// A hand-written loop with exactly one PATTERN. {"--fuzzy", "abc"} sets fuzzy and the pattern
// "abc"; {"-x"} is an unknown option. A second operand, or none at all, is a usage error.
ParseResult ParseMatchOptions(const std::vector<std::string>& args, MatchOptions& out,
                              std::string& error) {
    out = MatchOptions();
    bool havePattern = false;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // A lone "-" has size 1, so it is taken as the pattern rather than an option. After "--",
        // even "-x" is a pattern.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--lf") {
                out.lf = true;
            } else if (arg == "--fuzzy") {
                out.fuzzy = true;
            } else if (arg == "--hex") {
                out.hex = true;
            } else if (arg == "--help" || arg == "-h") {
                return ParseResult::Help;
            } else {
                error = "unknown option: " + arg;
                return ParseResult::UsageError;
            }
            continue;
        }
        if (havePattern) {
            error = "more than one PATTERN given";
            return ParseResult::UsageError;
        }
        out.pattern = arg;
        havePattern = true;
    }
    if (!havePattern) {
        error = "no PATTERN given";
        return ParseResult::UsageError;
    }
    return ParseResult::Ok;
}

namespace {

// Accepts exactly one "..". "1..5" gives "1" and "5", "1..2..3" is refused, and ".." gives two
// empty ends. In "a...b" the second search starts at index 3, finds none, and gives "a" and ".b".
bool SplitRange(const std::string& value, std::string& from, std::string& to) {
    const size_t at = value.find("..");
    if (at == std::string::npos || value.find("..", at + 2) != std::string::npos) return false;
    from = value.substr(0, at);
    to = value.substr(at + 2);
    return true;
}

}  // namespace

// Walks args by hand. Options that take a value accept "--name=VALUE" or "--name VALUE", and -o
// only the second form. --version and --help return at once, and anything after them is never
// read.
ParseResult ParseTallyOptions(const std::vector<std::string>& args, TallyOptions& out,
                              std::string& error) {
    out = TallyOptions();
    bool optionsEnded = false;
    bool quoteGiven = false, byGiven = false, encodingGiven = false, formatGiven = false;
    bool inputEncodingGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This check comes before the options-ended one, so a "-" after "--" still counts as
        // standard input. stdinLog records where it sits in logs.
        if (arg == "-") {
            if (out.stdinLog >= 0) {
                error = "- given twice: standard input can be read only once";
                return ParseResult::UsageError;
            }
            out.stdinLog = static_cast<int>(out.logs.size());
            out.logs.push_back(arg);
            continue;
        }
        // Empty and one-character arguments are logs.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.logs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
        if (arg == "--version") {
            out.version = true;
            return ParseResult::Ok;
        }
        if (arg == "--verbose") {
            out.verbose = true;
            continue;
        }
        if (arg == "--full-paths") {
            out.fullPaths = true;
            continue;
        }
        // Every other option takes a value: "--name VALUE" or "--name=VALUE".
        std::string name = arg, value;
        bool haveValue = false;
        // Only arguments starting with "--" are split at '='. "-o=x" keeps its whole text as its
        // name and is refused below. "--quote=" gives an empty value.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        if (name != "--by" && name != "--dates" && name != "--numbers" && name != "--quote" &&
            name != "--encoding" && name != "--input-encoding" && name != "--format" &&
            name != "-o") {
            error = "unknown option: " + arg;
            return ParseResult::UsageError;
        }
        // The next argument becomes the value whatever it looks like: {"--quote", "--verbose"}
        // quotes "--verbose".
        if (!haveValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return ParseResult::UsageError;
            }
            value = args[++i];
        }
        if (name == "--by") {
            if (byGiven) {
                error = "--by given twice";
                return ParseResult::UsageError;
            }
            byGiven = true;
            if (value == "chars") {
                out.by = TallyOptions::By::Chars;
            } else if (value == "posts") {
                out.by = TallyOptions::By::Posts;
            } else {
                error = "--by takes chars or posts, not '" + value + "'";
                return ParseResult::UsageError;
            }
        } else if (name == "--dates" || name == "--numbers") {
            // --dates and --numbers share one period, so a second of either one is refused.
            if (out.period != TallyOptions::Period::None) {
                error = "give one period only (--dates or --numbers, once)";
                return ParseResult::UsageError;
            }
            if (!SplitRange(value, out.from, out.to)) {
                error = name + " takes FROM..TO, not '" + value + "'";
                return ParseResult::UsageError;
            }
            out.period =
                name == "--dates" ? TallyOptions::Period::Dates : TallyOptions::Period::Numbers;
        } else if (name == "--quote") {
            if (quoteGiven) {
                error = "--quote given twice";
                return ParseResult::UsageError;
            }
            quoteGiven = true;
            out.quote = value;
        } else if (name == "--encoding") {
            if (encodingGiven) {
                error = "--encoding given twice";
                return ParseResult::UsageError;
            }
            encodingGiven = true;
            if (value == "utf-8" || value == "utf8") {
                out.encoding = TallyOptions::Encoding::Utf8;
            } else if (value == "sjis") {
                out.encoding = TallyOptions::Encoding::Sjis;
            } else {
                error = "--encoding takes utf-8 or sjis, not '" + value + "'";
                return ParseResult::UsageError;
            }
        } else if (name == "--input-encoding") {
            if (inputEncodingGiven) {
                error = "--input-encoding given twice";
                return ParseResult::UsageError;
            }
            inputEncodingGiven = true;
            if (value == "auto") {
                out.inputEncoding = TallyOptions::InputEncoding::Auto;
            } else if (value == "sjis") {
                out.inputEncoding = TallyOptions::InputEncoding::Sjis;
            } else if (value == "utf-8" || value == "utf8") {
                out.inputEncoding = TallyOptions::InputEncoding::Utf8;
            } else if (value == "euc-jp") {
                out.inputEncoding = TallyOptions::InputEncoding::EucJp;
            } else {
                error = "--input-encoding takes auto, sjis, utf-8 or euc-jp, not '" + value + "'";
                return ParseResult::UsageError;
            }
        } else if (name == "--format") {
            if (formatGiven) {
                error = "--format given twice";
                return ParseResult::UsageError;
            }
            formatGiven = true;
            if (value == "text") {
                out.format = TallyOptions::Format::Text;
            } else if (value == "csv") {
                out.format = TallyOptions::Format::Csv;
            } else if (value == "json") {
                out.format = TallyOptions::Format::Json;
            } else if (value == "html") {
                out.format = TallyOptions::Format::Html;
            } else {
                error = "--format takes text, csv, json or html, not '" + value + "'";
                return ParseResult::UsageError;
            }
        } else {  // -o
            // A non-empty output means -o came before, which holds because an empty value is
            // refused below and never stored.
            if (!out.output.empty()) {
                error = "-o given twice";
                return ParseResult::UsageError;
            }
            if (value.empty()) {
                error = "-o needs a file name";
                return ParseResult::UsageError;
            }
            out.output = value;
        }
    }
    return ParseResult::Ok;
}

// Options are read first and operands are only collected. The first operand is then the command,
// and only rooms takes a second one (the FORUM). --desc is checked last, against the command.
ParseResult ParseRoomsOptions(const std::vector<std::string>& args, RoomsOptions& out,
                              std::string& error) {
    out = RoomsOptions();
    std::vector<std::string> operands;
    bool optionsEnded = false, encodingGiven = false, descGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // As in the tally parser, "-" and empty arguments are operands here.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
        if (arg == "--desc") {
            if (descGiven) {
                error = "--desc given twice";
                return ParseResult::UsageError;
            }
            descGiven = true;
            continue;
        }
        std::string name = arg, value;
        bool haveValue = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        // Points at the field a folder option fills, so the three folder options share the checks
        // below. A null pointer leaves --encoding as the only other option accepted.
        std::string* folder = name == "--main-folder"   ? &out.mainFolder
                              : name == "--wine-prefix" ? &out.winePrefix
                              : name == "--log-folder"  ? &out.logFolder
                                                        : nullptr;
        if (folder == nullptr && name != "--encoding") {
            error = "unknown option: " + arg;
            return ParseResult::UsageError;
        }
        if (!haveValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return ParseResult::UsageError;
            }
            value = args[++i];
        }
        if (folder != nullptr) {
            // A repeat is seen as a field already filled, which relies on an empty value never
            // being stored.
            if (!folder->empty()) {
                error = name + " given twice";
                return ParseResult::UsageError;
            }
            if (value.empty()) {
                error = name + " needs a folder";
                return ParseResult::UsageError;
            }
            *folder = value;
        } else {
            if (encodingGiven) {
                error = "--encoding given twice";
                return ParseResult::UsageError;
            }
            encodingGiven = true;
            if (value == "utf-8" || value == "utf8") {
                out.encoding = RoomsOptions::Encoding::Utf8;
            } else if (value == "sjis") {
                out.encoding = RoomsOptions::Encoding::Sjis;
            } else {
                error = "--encoding takes utf-8 or sjis, not '" + value + "'";
                return ParseResult::UsageError;
            }
        }
    }
    if (operands.empty()) {
        error = "no command given (folder, forums or rooms)";
        return ParseResult::UsageError;
    }
    const std::string& command = operands[0];
    size_t wanted = 1;
    if (command == "folder") {
        out.command = RoomsOptions::Command::Folder;
    } else if (command == "forums") {
        out.command = RoomsOptions::Command::Forums;
    } else if (command == "rooms") {
        out.command = RoomsOptions::Command::Rooms;
        wanted = 2;
    } else {
        error = "unknown command: " + command;
        return ParseResult::UsageError;
    }
    // Only rooms can fall short here: the other commands want 1 operand, and the list already
    // holds at least one.
    if (operands.size() < wanted) {
        error = "rooms needs a FORUM";
        return ParseResult::UsageError;
    }
    if (operands.size() > wanted) {
        error = "extra operand: " + operands[wanted];
        return ParseResult::UsageError;
    }
    // For example "folder --desc" is refused, although --desc is a known option.
    if (descGiven && out.command != RoomsOptions::Command::Rooms) {
        error = "--desc goes with rooms only";
        return ParseResult::UsageError;
    }
    out.descending = descGiven;
    if (wanted == 2) out.forum = operands[1];
    return ParseResult::Ok;
}

namespace {

// The values must follow the order of kSpecs: onOption casts a spec index straight to this type.
enum Option {
    kMember,
    kGrep,
    kTitle,
    kDates,
    kNumbers,
    kQuote,
    kInputEncoding,
    kFormat,
    kFull,
    kEncoding,
    kVerbose,
    kOutput,
    kHelp,
    kHelpShort,
    kVersion,
};

// --dates and --numbers are not Once because the period check refuses a second of either one. A
// repeated --full or --verbose is allowed.
const std::vector<TOptionSpec> kSpecs = {
    {"--member", true, true},         {"--grep", true, true},      {"--title", true, true},
    {"--dates", true, false},         {"--numbers", true, false},  {"--quote", true, true},
    {"--input-encoding", true, true}, {"--format", true, true},    {"--full", false, false},
    {"--encoding", true, true},       {"--verbose", false, false}, {"-o", true, true},
    {"--help", false, false},         {"-h", false, false},        {"--version", false, false},
};

bool SplitRangeP(const std::string& value, std::string& from, std::string& to) {
    const size_t at = value.find("..");
    if (at == std::string::npos || value.find("..", at + 2) != std::string::npos) return false;
    from = value.substr(0, at);
    to = value.substr(at + 2);
    return true;
}

}  // namespace

// Unlike the three parsers above, this one runs on WalkOptions. The callbacks fill out, and a
// check that needs the whole command line runs after the walk.
ParseResult ParsePostsOptions(const std::vector<std::string>& args, PostsOptions& out,
                              std::string& error) {
    out = PostsOptions();
    // Stores the message and returns the step that makes WalkOptions stop with UsageError.
    const auto usage = [&error](std::string message) {
        error = std::move(message);
        return TWalkStep::UsageError;
    };
    const auto onOption = [&](size_t option, const std::string& value) {
        const std::string name = kSpecs[option].Name;
        switch (static_cast<Option>(option)) {
            case kMember:
                // --member refuses an empty value, while --grep and --title accept one.
                if (value.empty()) return usage("--member needs an ID");
                out.hasMember = true;
                out.member = value;
                break;
            case kGrep:
                out.hasGrep = true;
                out.grep = value;
                break;
            case kTitle:
                out.hasTitle = true;
                out.title = value;
                break;
            case kDates:
            case kNumbers:
                if (out.period != TallyOptions::Period::None)
                    return usage("give one period only (--dates or --numbers, once)");
                if (!SplitRangeP(value, out.from, out.to))
                    return usage(name + " takes FROM..TO, not '" + value + "'");
                // Which of the two shared cases was given decides the period kind.
                out.period =
                    option == kDates ? TallyOptions::Period::Dates : TallyOptions::Period::Numbers;
                break;
            case kQuote:
                out.quote = value;
                break;
            case kInputEncoding:
                if (value == "auto")
                    out.inputEncoding = TallyOptions::InputEncoding::Auto;
                else if (value == "sjis")
                    out.inputEncoding = TallyOptions::InputEncoding::Sjis;
                else if (value == "utf-8" || value == "utf8")
                    out.inputEncoding = TallyOptions::InputEncoding::Utf8;
                else if (value == "euc-jp")
                    out.inputEncoding = TallyOptions::InputEncoding::EucJp;
                else
                    return usage("--input-encoding takes auto, sjis, utf-8 or euc-jp, not '" +
                                 value + "'");
                break;
            case kFormat:
                if (value == "text")
                    out.format = PostsOptions::Format::Text;
                else if (value == "csv")
                    out.format = PostsOptions::Format::Csv;
                else if (value == "json")
                    out.format = PostsOptions::Format::Json;
                else
                    return usage("--format takes text, csv or json, not '" + value + "'");
                break;
            case kFull:
                out.full = true;
                break;
            case kEncoding:
                if (value == "utf-8" || value == "utf8")
                    out.encoding = TallyOptions::Encoding::Utf8;
                else if (value == "sjis")
                    out.encoding = TallyOptions::Encoding::Sjis;
                else
                    return usage("--encoding takes utf-8 or sjis, not '" + value + "'");
                break;
            case kVerbose:
                out.verbose = true;
                break;
            case kOutput:
                if (value.empty()) return usage("-o needs a file name");
                out.output = value;
                break;
            case kHelp:
            case kHelpShort:
                return TWalkStep::Help;
            // Done makes the walk return Ok at once, and the remaining arguments are never read.
            case kVersion:
                out.version = true;
                return TWalkStep::Done;
        }
        return TWalkStep::Next;
    };
    const auto onOperand = [&](const std::string& arg) {
        // The index of "-" in logs is taken before it is appended. A second "-" is refused.
        if (arg == "-") {
            if (out.stdinLog >= 0)
                return usage("- given twice: standard input can be read only once");
            out.stdinLog = static_cast<int>(out.logs.size());
        }
        out.logs.push_back(arg);
        return TWalkStep::Next;
    };
    const ParseResult r = WalkOptions(args, kSpecs, onOption, onOperand, error);
    // A --version run returns here, before the --full check.
    if (r != ParseResult::Ok || out.version) return r;
    // Checked only after the walk, so --full and "-" clash in either order.
    if (out.full && out.stdinLog >= 0) {
        error = "--full reads each post again from its log: not with - (standard input)";
        return ParseResult::UsageError;
    }
    return ParseResult::Ok;
}

}  // namespace legacy
