// Command line of velk-posts.
#pragma once

#include <string>
#include <vector>

#include "cli/run_options.h"

namespace cli {

// velk-posts' own options beside the shared ones.
struct PostsOptions : RunOptions {
    // Filters, as given (UTF-8); each only when its flag says so.
    bool hasMember = false, hasGrep = false, hasTitle = false;
    std::string member, grep, title;
    enum class Format { Text, Csv, Json } format = Format::Text;
    bool full = false;  // --full: each post's text too
};

// args excludes the program name. On UsageError, error says what was wrong. No LOG is not a
// usage error here (the tool answers it with the system's message). "-" names standard input,
// once; --full reads posts back from their logs, so it cannot go with "-".
ParseResult ParsePostsOptions(const std::vector<std::string>& args, PostsOptions& out,
                              std::string& error);

extern const char* const kPostsUsage;

}  // namespace cli
