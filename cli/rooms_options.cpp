/*
 * Reads the room-lister's command line into RoomsOptions in two stages. WalkOptions runs over a
 * table of the tool's own rows (three folder options, --encoding, --desc, --help and -h) and only
 * collects the operands, in order. After an Ok walk, the first operand is read as the command and
 * the count of operands is checked against it, with FORUM coming second for rooms. --desc goes
 * into a local until the command is known, so it can be refused for any command but rooms. No row
 * ends the walk with Done.
 */
#include "cli/rooms_options.h"

namespace cli {

// Printed for --help, and after a usage error.
const char* const kRoomsUsage =
    "usage: velk-rooms [--main-folder DIR] [--wine-prefix DIR] [--log-folder DIR]\n"
    "                  [--encoding utf-8|sjis] folder | forums | rooms [--desc] FORUM\n"
    "\n"
    "Prints the lists of the log folder browser: the installation's folders, its forums and\n"
    "PATIO rooms, or a forum's conference-room logs, one tab-separated line per row.\n"
    "\n"
    "commands:\n"
    "  folder        MAIN<TAB>WINLOG<TAB>LOG: the main folder, the log folder as Global.Dat\n"
    "                writes it, and the log folder on this machine\n"
    "  forums        GoCommand<TAB>ForumName<TAB>FOLDER/ for each forum, then each PATIO room;\n"
    "                FOLDER/ is the forum's folder on this machine\n"
    "  rooms FORUM   FileName<TAB>RoomName<TAB>PATH for each log of FORUM: a GO command (any\n"
    "                case) or PATIO/NAME\n"
    "\n"
    "options:\n"
    "  --main-folder DIR      the installation's main folder (the one holding Global.Dat);\n"
    "                         without it the installation is searched for in the Wine prefix\n"
    "  --wine-prefix DIR      the Wine prefix to search and to map Windows paths through\n"
    "                         (default $WINEPREFIX, else ~/.wine); a main folder inside a\n"
    "                         prefix is mapped through that prefix\n"
    "  --log-folder DIR       use DIR as the log folder; Global.Dat is not read\n"
    "  --encoding utf-8|sjis  of the catalogue texts: UTF-8 (default) or raw Shift-JIS\n"
    "  --desc                 rooms in descending order (MES_ logs still first)\n"
    "  --help                 show this text\n"
    "  --                     end of options\n"
    "\n"
    "exit status: 0 the list was printed (maybe empty); 1 a failure, with the message on\n"
    "standard error; 2 a usage error.\n";

namespace {

// A folder option, given once and not empty.
TOptionSpec FolderOption(const char* name, std::string& folder) {
    // A value that is given but empty is refused with 'NAME needs a folder', so an empty field in
    // out means the option was not given.
    return {name, kValue | kOnce, [name, &folder](const std::string& value, std::string& error) {
                if (value.empty()) return Refuse(error, std::string(name) + " needs a folder");
                folder = value;
                return TWalkStep::Next;
            }};
}

}  // namespace

ParseResult ParseRoomsOptions(const std::vector<std::string>& args, RoomsOptions& out,
                              std::string& error) {
    // Every field starts from its default, so nothing from an earlier parse survives.
    out = RoomsOptions();
    std::vector<std::string> operands;
    // Kept apart from out.descending until the command is known, so --desc can come before or
    // after the command and still be checked against it.
    bool descGiven = false;
    // No shared rows are added: this table is every option the tool takes.
    const std::vector<TOptionSpec> specs = {
        FolderOption("--main-folder", out.mainFolder),
        FolderOption("--wine-prefix", out.winePrefix),
        FolderOption("--log-folder", out.logFolder),
        Choice("--encoding", out.encoding,
               {{"utf-8", RoomsOptions::Encoding::Utf8},
                {"utf8", RoomsOptions::Encoding::Utf8},
                {"sjis", RoomsOptions::Encoding::Sjis}},
               "utf-8 or sjis"),
        Flag("--desc", descGiven, kOnce),
        Stop("--help", TWalkStep::Help),
        Stop("-h", TWalkStep::Help),
    };
    const ParseResult r = WalkOptions(
        args, specs,
        [&operands](const std::string& operand, std::string&) {
            operands.push_back(operand);
            return TWalkStep::Next;
        },
        error);
    // Help and usage errors return at once, leaving the operands unchecked.
    if (r != ParseResult::Ok) return r;
    // The command and its operands are checked once every option has been read.
    if (operands.empty()) {
        error = "no command given (folder, forums or rooms)";
        return ParseResult::UsageError;
    }
    const std::string& command = operands[0];
    // The number of operands the command takes, itself included: 1 for folder and forums, 2 for
    // rooms with its FORUM.
    size_t wanted = 1;
    if (command == "folder") {
        out.command = RoomsOptions::Command::Folder;
    } else if (command == "forums") {
        out.command = RoomsOptions::Command::Forums;
    } else if (command == "rooms") {
        out.command = RoomsOptions::Command::Rooms;
        wanted = 2;
    } else {
        error = "unknown command: " + command;
        return ParseResult::UsageError;
    }
    // Only rooms can fall short, because operands is not empty and wanted is 1 for the other
    // commands; that is why the message names rooms.
    if (operands.size() < wanted) {
        error = "rooms needs a FORUM";
        return ParseResult::UsageError;
    }
    // The first operand past the command's share is named; 'forums x y' reports 'extra operand:
    // x'.
    if (operands.size() > wanted) {
        error = "extra operand: " + operands[wanted];
        return ParseResult::UsageError;
    }
    if (descGiven && out.command != RoomsOptions::Command::Rooms) {
        error = "--desc goes with rooms only";
        return ParseResult::UsageError;
    }
    // Reached only when every check has passed.
    out.descending = descGiven;
    // forum stays empty for folder and forums.
    if (wanted == 2) out.forum = operands[1];
    return ParseResult::Ok;
}

}  // namespace cli
