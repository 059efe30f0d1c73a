#include "cli/posts_options.h"

#include "cli/option_parser.h"

namespace cli {

const char* const kPostsUsage =
    "usage: velk-posts [--member ID] [--grep PATTERN] [--title PATTERN]\n"
    "                  [--dates FROM..TO | --numbers FROM..TO] [--quote PATTERN]\n"
    "                  [--input-encoding auto|sjis|utf-8|euc-jp] [--format text|csv|json]\n"
    "                  [--full] [--encoding utf-8|sjis] [--verbose] [-o FILE] LOG...\n"
    "       velk-posts --help | --version\n"
    "\n"
    "Lists the posts behind velk-tally's figures: the posts it counts (in the period, not\n"
    "deleted), in reading order, each with the post it answers. So a member's posts listed\n"
    "are as many as the report's posts for that member, with the same characters.\n"
    "\n"
    "filters (all given must hold):\n"
    "  --member ID          the member's posts: the ID as the report shows it, byte for byte\n"
    "  --grep PATTERN       posts with the pattern in the title or in a body line (quoted or\n"
    "                       not); the matching lines are listed under each post\n"
    "  --title PATTERN      posts with the pattern in the title\n"
    "  --dates FROM..TO     posts dated FROM to TO, both days whole (yyyy/mm/dd..yyyy/mm/dd)\n"
    "  --numbers FROM..TO   posts numbered FROM to TO, both included (00010..00020)\n"
    "Patterns are those of --quote (velk-match tries them); the title is the one stored, its\n"
    "first 42 bytes.\n"
    "\n"
    "options:\n"
    "  --quote PATTERN      the pattern of quoted lines (default '^[ 　]*[>|＞｜》〉≫].*$')\n"
    "  --input-encoding auto|sjis|utf-8|euc-jp  how the logs are stored, as for velk-tally\n"
    "  --format FORMAT      text: a line per post, aligned for a terminal (default); csv: a\n"
    "                       row per post (RFC 4180, CR LF); json: the listing for scripts\n"
    "  --full               each post's text too, read back from its log\n"
    "  --encoding utf-8|sjis  of text and CSV: UTF-8 (default; CSV with a byte order mark)\n"
    "                       or the logs' own Shift-JIS bytes (text lines then end in CR LF).\n"
    "                       JSON is always UTF-8\n"
    "  --verbose            say on standard error how each log was read\n"
    "  -o FILE              write the listing to FILE instead of standard output, through a\n"
    "                       new file beside it: FILE is not created or changed when the run\n"
    "                       fails\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "  --                   end of options\n"
    "\n"
    "A LOG of - reads standard input (once; not with --full).\n"
    "\n"
    "exit status: 0 at least one post listed; 1 none, or the run failed (a log that cannot be\n"
    "opened or read, an invalid date in a log, an unreadable period bound, FILE cannot be\n"
    "created), with the message on standard error; what was listed before a failure stands on\n"
    "standard output; 2 a usage error, a pattern the engine refuses, or no LOG given (nothing\n"
    "is listed then).\n";

namespace {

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

const std::vector<TOptionSpec> kSpecs = {
    {"--member", true, true},         {"--grep", true, true},      {"--title", true, true},
    {"--dates", true, false},         {"--numbers", true, false},  {"--quote", true, true},
    {"--input-encoding", true, true}, {"--format", true, true},    {"--full", false, false},
    {"--encoding", true, true},       {"--verbose", false, false}, {"-o", true, true},
    {"--help", false, false},         {"-h", false, false},        {"--version", false, false},
};

bool SplitRange(const std::string& value, std::string& from, std::string& to) {
    const size_t at = value.find("..");
    if (at == std::string::npos || value.find("..", at + 2) != std::string::npos) return false;
    from = value.substr(0, at);
    to = value.substr(at + 2);
    return true;
}

}  // namespace

ParseResult ParsePostsOptions(const std::vector<std::string>& args, PostsOptions& out,
                              std::string& error) {
    out = PostsOptions();
    const auto usage = [&error](std::string message) {
        error = std::move(message);
        return TWalkStep::UsageError;
    };
    const auto onOption = [&](size_t option, const std::string& value) {
        const std::string name = kSpecs[option].Name;
        switch (static_cast<Option>(option)) {
            case kMember:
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
                if (!SplitRange(value, out.from, out.to))
                    return usage(name + " takes FROM..TO, not '" + value + "'");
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
            case kVersion:
                out.version = true;
                return TWalkStep::Done;
        }
        return TWalkStep::Next;
    };
    const auto onOperand = [&](const std::string& arg) {
        if (arg == "-") {
            if (out.stdinLog >= 0)
                return usage("- given twice: standard input can be read only once");
            out.stdinLog = static_cast<int>(out.logs.size());
        }
        out.logs.push_back(arg);
        return TWalkStep::Next;
    };
    const ParseResult r = WalkOptions(args, kSpecs, onOption, onOperand, error);
    if (r != ParseResult::Ok || out.version) return r;
    if (out.full && out.stdinLog >= 0) {
        error = "--full reads each post again from its log: not with - (standard input)";
        return ParseResult::UsageError;
    }
    return ParseResult::Ok;
}

}  // namespace cli
