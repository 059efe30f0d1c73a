/*
 * Reads the posts-listing tool's command line into PostsOptions. Its own rows (the member, grep
 * and title filters, the output format and --full) come first, and the shared rows of
 * RunOptionSpecs are appended after them. WalkOptions then reads the whole table, with LogOperands
 * taking each operand as a log. Once the walk ends with Ok and without --version, one more check
 * is made that no single row can make: --full together with a standard-input log. kPostsUsage is
 * the text shown for --help and after a usage error.
 */
#include "cli/posts_options.h"

#include <utility>

namespace cli {

// Printed as it stands; an option added to the table needs its lines written here by hand, since
// nothing ties a row to this text.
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

// A filter's pattern, given once: it stands even when empty.
TOptionSpec Filter(const char* name, bool& has, std::string& pattern) {
    // Unlike --member, an empty value is taken: has turns true, so '--grep=' still counts as a
    // filter given. kOnce makes a second one a usage error during the walk.
    return {name, kValue | kOnce, [&has, &pattern](const std::string& value, std::string&) {
                has = true;
                pattern = value;
                return TWalkStep::Next;
            }};
}

}  // namespace

ParseResult ParsePostsOptions(const std::vector<std::string>& args, PostsOptions& out,
                              std::string& error) {
    // Resetting first starts every field from its default, whatever out held before, so an option
    // not given never keeps an earlier value.
    out = PostsOptions();
    using Format = PostsOptions::Format;
    std::vector<TOptionSpec> specs = {
        {"--member", kValue | kOnce,
         [&out](const std::string& value, std::string& error) {
             // An empty ID is refused here, while an empty --grep or --title is taken. For example
             // '--member=' ends the walk with '--member needs an ID'.
             if (value.empty()) return Refuse(error, "--member needs an ID");
             out.hasMember = true;
             out.member = value;
             return TWalkStep::Next;
         }},
        Filter("--grep", out.hasGrep, out.grep),
        Filter("--title", out.hasTitle, out.title),
        Choice("--format", out.format,
               {{"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}},
               "text, csv or json"),
        Flag("--full", out.full),
    };
    // The shared rows are moved onto the end of this table, so one walk reads both kinds. Their
    // handlers hold references into out, which outlives the walk.
    for (TOptionSpec& shared : RunOptionSpecs(out)) specs.push_back(std::move(shared));
    const ParseResult r = WalkOptions(args, specs, LogOperands(out), error);
    // Help and usage errors go back as they are. With --version the walk stopped at Done, so the
    // rest of the line was not read and the check below does not apply.
    if (r != ParseResult::Ok || out.version) return r;
    // Only after the walk is it known whether both --full and '-' were given, in either order.
    // stdinLog stays -1 until LogOperands meets '-', so 'LOG - --full' and '--full -' are both
    // refused here.
    if (out.full && out.stdinLog >= 0) {
        error = "--full reads each post again from its log: not with - (standard input)";
        return ParseResult::UsageError;
    }
    return ParseResult::Ok;
}

}  // namespace cli
