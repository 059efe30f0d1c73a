// The four command-line parsers as they stood before they moved onto one walk (options_agree).
#pragma once

#include <string>
#include <vector>

#include "cli/match_options.h"
#include "cli/posts_options.h"
#include "cli/rooms_options.h"
#include "cli/tally_options.h"

namespace legacy {

// options_agree runs the same argument vector through this and cli::ParseMatchOptions, and
// requires the same result, the same usage-error text and, on Ok, equal lf, fuzzy, hex and
// pattern.
cli::ParseResult ParseMatchOptions(const std::vector<std::string>& args, cli::MatchOptions& out,
                                   std::string& error);
cli::ParseResult ParseTallyOptions(const std::vector<std::string>& args, cli::TallyOptions& out,
                                   std::string& error);
cli::ParseResult ParseRoomsOptions(const std::vector<std::string>& args, cli::RoomsOptions& out,
                                   std::string& error);
// A "needs a value" error naming an argument outside the known option names is compared as
// "unknown option: " plus that argument.
cli::ParseResult ParsePostsOptions(const std::vector<std::string>& args, cli::PostsOptions& out,
                                   std::string& error);

}  // namespace legacy
