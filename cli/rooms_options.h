// Command line of velk-rooms.
#pragma once

#include <string>
#include <vector>

#include "cli/option_parser.h"

namespace cli {

struct RoomsOptions {
    std::string mainFolder;  // --main-folder, empty when not given
    std::string winePrefix;  // --wine-prefix
    std::string logFolder;   // --log-folder
    enum class Encoding { Utf8, Sjis } encoding = Encoding::Utf8;
    enum class Command { Folder, Forums, Rooms } command = Command::Folder;
    bool descending = false;  // --desc
    std::string forum;        // rooms FORUM, as given
};

// args excludes the program name. On UsageError, error says what was wrong.
ParseResult ParseRoomsOptions(const std::vector<std::string>& args, RoomsOptions& out,
                              std::string& error);

extern const char* const kRoomsUsage;

}  // namespace cli
