/*
 * Turns velk-match's arguments into MatchOptions through WalkOptions. --lf, --fuzzy and --hex set
 * their booleans, --help and -h stop the walk with Help, and the single operand becomes the
 * pattern. kMatchUsage documents the options, the input and output forms and the exit statuses.
 */
#include "cli/match_options.h"

namespace cli {

const char* const kMatchUsage =
    "usage: velk-match [--lf] [--fuzzy] [--hex] PATTERN < LINES\n"
    "\n"
    "Tries a quote pattern on sample lines. PATTERN is compiled as the tally compiles its\n"
    "quote pattern; then every line of standard input (split at LF; a CR stays in its line)\n"
    "is searched, and one line is printed per input line:\n"
    "\n"
    "    START LENGTH\n"
    "\n"
    "the 1-based byte start and the byte length of the leftmost-longest match in the line's\n"
    "CP932 bytes, or \"0 0\" when the pattern is not found.\n"
    "\n"
    "options:\n"
    "  --lf      '$' matches before LF instead of CR (the line separator)\n"
    "  --fuzzy   widen the pattern's letters, digits and kana through the built-in fuzzy\n"
    "            character dictionary (half-width and full-width forms, and so on)\n"
    "  --hex     PATTERN and every input line are hex strings of raw CP932 bytes (\"3e2061\"),\n"
    "            so that any byte can be given; a CR at the end of a hex line is ignored\n"
    "  --help    show this text\n"
    "  --        end of options (for a pattern that begins with '-')\n"
    "\n"
    "Without --hex, PATTERN and the lines are UTF-8 and are converted to CP932. A NUL byte\n"
    "ends a line for the matcher. As in the tally, only the first 256 KiB of a line's CP932\n"
    "bytes are searched; the rest is read and checked, not kept.\n"
    "\n"
    "exit status: 0 done; 1 an input line could not be read (bad hex or a character with no\n"
    "CP932 form); 2 a malformed pattern (\"MESSAGE (position N)\" on stderr) or a usage error.\n";

ParseResult ParseMatchOptions(const std::vector<std::string>& args, MatchOptions& out,
                              std::string& error) {
    // out is reset first, so on an error it holds defaults plus whatever was set before the
    // failing argument.
    out = MatchOptions();
    bool havePattern = false;
    // Each Flag keeps a reference to a field of out, so these specs are only valid while out
    // lives.
    const std::vector<TOptionSpec> specs = {
        Flag("--lf", out.lf),        Flag("--fuzzy", out.fuzzy),
        Flag("--hex", out.hex),      Stop("--help", TWalkStep::Help),
        Stop("-h", TWalkStep::Help),
    };
    const ParseResult r = WalkOptions(
        args, specs,
        [&out, &havePattern](const std::string& operand, std::string& error) {
            // A second operand is refused: "velk-match a b" gives UsageError with "more than one
            // PATTERN given".
            if (havePattern) return Refuse(error, "more than one PATTERN given");
            out.pattern = operand;
            havePattern = true;
            return TWalkStep::Next;
        },
        error);
    // Only an Ok walk needs a pattern. Help is returned as is, so "velk-match --help" needs none,
    // while "velk-match --lf" alone is a usage error.
    if (r == ParseResult::Ok && !havePattern) {
        error = "no PATTERN given";
        return ParseResult::UsageError;
    }
    return r;
}

}  // namespace cli
