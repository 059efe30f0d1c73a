/*
 * Reads the tally tool's command line into TallyOptions. Its own rows for the ranking (--by), the
 * output format and --full-paths come first, and the shared rows of RunOptionSpecs are appended.
 * One WalkOptions pass then reads the arguments, with each operand going to LogOperands. Unlike
 * the posts parser, no check follows the walk, so its result is returned as it is, --version
 * included as Ok with version set. kTallyUsage is the text shown for --help and with usage errors.
 */
#include "cli/tally_options.h"

#include <utility>

namespace cli {

// Kept in step with the rows by hand: nothing ties a row to its lines here, so an option missing
// from this text still parses.
const char* const kTallyUsage =
    "usage: velk-tally [--by chars|posts] [--dates FROM..TO | --numbers FROM..TO]\n"
    "                  [--quote PATTERN] [--format text|csv|json|html]\n"
    "                  [--encoding utf-8|sjis] [--input-encoding auto|sjis|utf-8|euc-jp]\n"
    "                  [--verbose] [--full-paths] [-o FILE] LOG...\n"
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
    "date in a log, an unreadable period bound, a malformed pattern, FILE cannot be created);\n"
    "2 a usage error or no LOG given. Messages go to standard error in UTF-8; a failed run\n"
    "prints nothing on standard output.\n";

// An option is added with a field in TallyOptions, a row here and its lines in kTallyUsage; the
// rows of RunOptionSpecs are velk-posts' too.
ParseResult ParseTallyOptions(const std::vector<std::string>& args, TallyOptions& out,
                              std::string& error) {
    // Every field, shared ones included, goes back to its default before the walk, so only options
    // given on this line are set.
    out = TallyOptions();
    using By = TallyOptions::By;
    using Format = TallyOptions::Format;
    // --by and --format are Choice rows, given once. A value outside the list ends the walk: '--by
    // words' gives "--by takes chars or posts, not 'words'". Note that 'utf8' is an alias only for
    // the shared encodings.
    std::vector<TOptionSpec> specs = {
        Choice("--by", out.by, {{"chars", By::Chars}, {"posts", By::Posts}}, "chars or posts"),
        Choice("--format", out.format,
               {{"text", Format::Text},
                {"csv", Format::Csv},
                {"json", Format::Json},
                {"html", Format::Html}},
               "text, csv, json or html"),
        Flag("--full-paths", out.fullPaths),
    };
    // The shared rows are moved onto the end of this table, so one walk reads both kinds; their
    // handlers refer into out, the caller's object.
    for (TOptionSpec& shared : RunOptionSpecs(out)) specs.push_back(std::move(shared));
    // The operand handler also holds out by reference, so each log lands in out.logs in the order
    // met, even with options in between.
    return WalkOptions(args, specs, LogOperands(out), error);
}

}  // namespace cli
