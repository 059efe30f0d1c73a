// Command line of velk-match.
#pragma once

#include <string>
#include <vector>

#include "cli/option_parser.h"

namespace cli {

struct MatchOptions {
    bool lf = false;      // $ before LF instead of CR
    bool fuzzy = false;   // fuzzy character dictionary on
    bool hex = false;     // pattern and lines are hex strings of CP932 bytes
    std::string pattern;  // as given (UTF-8 or hex)
};

// args excludes the program name. On UsageError, error says what was wrong.
ParseResult ParseMatchOptions(const std::vector<std::string>& args, MatchOptions& out,
                              std::string& error);

extern const char* const kMatchUsage;

}  // namespace cli
