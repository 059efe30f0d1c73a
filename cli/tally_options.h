// Command line of velk-tally.
#pragma once

#include <string>
#include <vector>

#include "cli/match_options.h"

namespace cli {

struct TallyOptions {
    enum class By { Chars, Posts } by = By::Chars;
    enum class Period { None, Dates, Numbers } period = Period::None;
    std::string from, to;  // the period's bounds as given (UTF-8), split at ".."
    std::string quote = "^[ 　]*[>|＞｜》〉≫].*$";  // UTF-8
    enum class Encoding { Utf8, Sjis } encoding = Encoding::Utf8;
    // How the logs are stored: recognised one by one (Auto), or all in the one given.
    enum class InputEncoding { Auto, Sjis, Utf8, EucJp } inputEncoding = InputEncoding::Auto;
    bool verbose = false;     // --verbose: say on standard error how each log was read
    bool fullPaths = false;   // --full-paths: the HTML lists the logs' full paths
    bool words = false;       // --words: the word count in the CSV, JSON or HTML
    bool excludeArt = false;  // --exclude-art: art posts left out of the ranking
    enum class Format { Text, Csv, Json, Html } format = Format::Text;
    std::string output;             // -o FILE, empty for none
    std::vector<std::string> logs;  // in the order given; may be empty
    // The logs entry "-", read from standard input (at most one), or -1.
    int stdinLog = -1;
    bool version = false;  // --version: print the version and stop
};

// args excludes the program name. On UsageError, error says what was wrong. No LOG is not a
// usage error here: the tool answers it with the system's own message. "-" names standard input
// (also after "--"); since it can be read only once, a second "-" is a usage error. --version
// ends the parse with Ok and version set.
ParseResult ParseTallyOptions(const std::vector<std::string>& args, TallyOptions& out,
                              std::string& error);

extern const char* const kTallyUsage;

}  // namespace cli
