// What velk-tally's and velk-posts' command lines share: the logs and how they are read, the
// period, the quote pattern, the encoding of what is written and the -o file, read alike by both.
#pragma once

#include <string>
#include <vector>

#include "cli/option_parser.h"

namespace cli {

struct RunOptions {
    enum class Period { None, Dates, Numbers } period = Period::None;
    std::string from, to;  // the period's bounds as given (UTF-8), split at ".."
    std::string quote = "^[ 　]*[>|＞｜》〉≫].*$";  // UTF-8
    enum class Encoding { Utf8, Sjis } encoding = Encoding::Utf8;
    // How the logs are stored: recognised one by one (Auto), or all in the one given.
    enum class InputEncoding { Auto, Sjis, Utf8, EucJp } inputEncoding = InputEncoding::Auto;
    bool verbose = false;           // --verbose: say on standard error how each log was read
    std::string output;             // -o FILE, empty for none
    std::vector<std::string> logs;  // in the order given; may be empty
    // The logs entry "-", read from standard input (at most one), or -1.
    int stdinLog = -1;
    bool version = false;  // --version: print the version and stop
};

// The rows of the shared options, reading into out: --dates, --numbers (one period only),
// --quote, --encoding, --input-encoding, --verbose, -o, --help, -h and --version (which ends
// the walk with version set).
std::vector<TOptionSpec> RunOptionSpecs(RunOptions& out);

// The operand handler: each operand a log; "-" names standard input (also after "--"), and since
// it can be read only once a second "-" is a usage error.
TOperandHandler LogOperands(RunOptions& out);

}  // namespace cli
