// Command line of velk-posts.
#pragma once

#include <string>
#include <vector>

#include "cli/match_options.h"
#include "cli/tally_options.h"

namespace cli {

struct PostsOptions {
    // Filters, as given (UTF-8); each only when its flag says so.
    bool hasMember = false, hasGrep = false, hasTitle = false;
    std::string member, grep, title;
    TallyOptions::Period period = TallyOptions::Period::None;
    std::string from, to;  // the period's bounds as given, split at ".."
    std::string quote = "^[ 　]*[>|＞｜》〉≫].*$";
    TallyOptions::InputEncoding inputEncoding = TallyOptions::InputEncoding::Auto;
    enum class Format { Text, Csv, Json } format = Format::Text;
    bool full = false;  // --full: each post's text too
    TallyOptions::Encoding encoding = TallyOptions::Encoding::Utf8;
    bool verbose = false;
    std::string output;             // -o FILE, empty for none
    std::vector<std::string> logs;  // in the order given; may be empty
    int stdinLog = -1;              // the logs entry "-", or -1
    bool version = false;
};

// args excludes the program name. On UsageError, error says what was wrong. No LOG is not a
// usage error here (the tool answers it with the system's message). "-" names standard input,
// once; --full reads posts back from their logs, so it cannot go with "-".
ParseResult ParsePostsOptions(const std::vector<std::string>& args, PostsOptions& out,
                              std::string& error);

extern const char* const kPostsUsage;

}  // namespace cli
