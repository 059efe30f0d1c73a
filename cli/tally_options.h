// Command line of velk-tally.
#pragma once

#include <string>
#include <vector>

#include "cli/run_options.h"

namespace cli {

// velk-tally's own options beside the shared ones.
struct TallyOptions : RunOptions {
    enum class By { Chars, Posts } by = By::Chars;
    bool fullPaths = false;  // --full-paths: the HTML lists the logs' full paths
    enum class Format { Text, Csv, Json, Html } format = Format::Text;
};

// args excludes the program name. On UsageError, error says what was wrong. No LOG is not a
// usage error here: the tool answers it with the system's own message. "-" names standard input
// (also after "--"); since it can be read only once, a second "-" is a usage error. --version
// ends the parse with Ok and version set.
ParseResult ParseTallyOptions(const std::vector<std::string>& args, TallyOptions& out,
                              std::string& error);

extern const char* const kTallyUsage;

}  // namespace cli
