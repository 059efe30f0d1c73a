#include "cli/tally_options.h"

#include "sjis/convert.h"

namespace cli {

const char* const kTallyUsage =
    "usage: velk-tally [--by chars|posts] [--dates FROM..TO | --numbers FROM..TO]\n"
    "                  [--quote PATTERN] [--format text|csv|json|html]\n"
    "                  [--encoding utf-8|sjis] [--input-encoding auto|sjis|utf-8|euc-jp]\n"
    "                  [--words] [--exclude-art] [--verbose] [--full-paths] [-o FILE] LOG...\n"
    "       velk-tally --help | --version\n"
    "\n"
    "Tallies the posts of conference-room logs (Shift-JIS screen logs of the terminal program,\n"
    "such as MES_??.Log, AR_*.LOG, Room??.TXT or OR*.TXT) and prints the ranked report.\n"
    "The logs are read in the order given; a post read twice counts twice. A LOG of - reads\n"
    "standard input (once: a second - is a usage error).\n"
    "\n"
    "options:\n"
    "  --by chars|posts     rank by characters (default) or by number of posts\n"
    "  --dates FROM..TO     count only posts dated FROM to TO, both days whole\n"
    "                       (yyyy/mm/dd..yyyy/mm/dd)\n"
    "  --numbers FROM..TO   count only posts numbered FROM to TO, both included (00010..00020)\n"
    "  --quote PATTERN      the pattern of quoted lines (default '^[ 　]*[>|＞｜》〉≫].*$')\n"
    "  --format FORMAT      text: the report (default); csv: one row per member (RFC 4180,\n"
    "                       CR LF); json: the whole result; html: one page with the members,\n"
    "                       charts and the report. Written to standard output, or with -o\n"
    "                       to FILE (standard output then shows the report as text)\n"
    "  --encoding utf-8|sjis  of the report on standard output: UTF-8 lines ended by LF\n"
    "                       (default), or the raw Shift-JIS lines ended by CR LF; of CSV:\n"
    "                       UTF-8 with a byte order mark (default) or raw Shift-JIS.\n"
    "                       JSON and HTML are always UTF-8\n"
    "  --input-encoding auto|sjis|utf-8|euc-jp  how the logs are stored: recognised one by\n"
    "                       one (auto, the default: Shift-JIS unless a byte order mark or\n"
    "                       the first non-ASCII bytes clearly say UTF-8 or EUC-JP), or all\n"
    "                       in the one given. UTF-8 and EUC-JP are converted to Shift-JIS\n"
    "                       before they are counted; a character without a Shift-JIS form\n"
    "                       and an invalid sequence count as one character each, shown as\n"
    "                       〓, and their number is said on standard error\n"
    "  --words              count the words (MeCab) and expressions of the posts' own text\n"
    "                       into the export: json and html add them, csv writes the word\n"
    "                       table (word, count, members, first_month) instead of the\n"
    "                       members; not with the text report, which they leave as it is\n"
    "  --exclude-art        leave ASCII-art posts (5 lines in a row mostly of symbols,\n"
    "                       box drawing and full-width spaces) out of the ranking\n"
    "  --verbose            say on standard error how each log was read\n"
    "  --full-paths         HTML: list the logs by their full paths, as given; by default\n"
    "                       by their names, as the files chart labels them, so that a page\n"
    "                       to share tells nothing of the user's folders\n"
    "  -o FILE              also save to FILE in the format: the text report as the window\n"
    "                       saves it (Shift-JIS, trailing blanks removed, CR LF line ends, a\n"
    "                       closing empty line), or the CSV, JSON or HTML\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "  --                   end of options\n"
    "\n"
    "A period bound is read only when a post needs it, so a bad bound is reported only then.\n"
    "\n"
    "exit status: 0 done; 1 the run failed (a log that cannot be opened or read, an invalid\n"
    "date in a log, an unreadable period bound, a malformed pattern, FILE cannot be created,\n"
    "no MeCab dictionary for --words);\n"
    "2 a usage error or no LOG given. Messages go to standard error in UTF-8; a failed run\n"
    "prints nothing on standard output.\n";

namespace {

bool SplitRange(const std::string& value, std::string& from, std::string& to) {
    const size_t at = value.find("..");
    if (at == std::string::npos || value.find("..", at + 2) != std::string::npos) return false;
    from = value.substr(0, at);
    to = value.substr(at + 2);
    return true;
}

}  // namespace

ParseResult ParseTallyOptions(const std::vector<std::string>& args, TallyOptions& out,
                              std::string& error) {
    out = TallyOptions();
    bool optionsEnded = false;
    bool quoteGiven = false, byGiven = false, encodingGiven = false, formatGiven = false;
    bool inputEncodingGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-") {
            if (out.stdinLog >= 0) {
                error = "- given twice: standard input can be read only once";
                return ParseResult::UsageError;
            }
            out.stdinLog = static_cast<int>(out.logs.size());
            out.logs.push_back(arg);
            continue;
        }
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
        if (arg == "--words") {
            out.words = true;
            continue;
        }
        if (arg == "--exclude-art") {
            out.excludeArt = true;
            continue;
        }
        // Every other option takes a value: "--name VALUE" or "--name=VALUE".
        std::string name = arg, value;
        bool haveValue = false;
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
    if (out.words && out.format == TallyOptions::Format::Text) {
        error = "--words needs --format csv, json or html (the text report leaves words out)";
        return ParseResult::UsageError;
    }
    return ParseResult::Ok;
}

}  // namespace cli
