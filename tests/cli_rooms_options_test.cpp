// velk-rooms' command line.
#include <gtest/gtest.h>

#include "cli/rooms_options.h"

using cli::ParseResult;
using cli::ParseRoomsOptions;
using cli::RoomsOptions;

namespace {

// The first operand picks the command, and options may stand before or after it. Defaults are
// UTF-8 output and empty main, prefix and log folders.
TEST(RoomsOptions, ValuesAndDefaults) {
    RoomsOptions o;
    std::string error;
    ASSERT_EQ(ParseRoomsOptions({"forums"}, o, error), ParseResult::Ok);
    EXPECT_EQ(o.command, RoomsOptions::Command::Forums);
    EXPECT_EQ(o.encoding, RoomsOptions::Encoding::Utf8);
    EXPECT_TRUE(o.mainFolder.empty() && o.winePrefix.empty() && o.logFolder.empty());

    // Both "--name value" and "--name=value" forms are read. "--desc" after "rooms" applies to it,
    // and "fxyz" is taken as the FORUM.
    ASSERT_EQ(ParseRoomsOptions({"--main-folder", "m", "rooms", "--desc", "--encoding=sjis",
                                 "--wine-prefix=p", "--log-folder", "l", "fxyz"},
                                o, error),
              ParseResult::Ok);
    EXPECT_EQ(o.command, RoomsOptions::Command::Rooms);
    EXPECT_TRUE(o.descending);
    EXPECT_EQ(o.encoding, RoomsOptions::Encoding::Sjis);
    EXPECT_EQ(o.mainFolder, "m");
    EXPECT_EQ(o.winePrefix, "p");
    EXPECT_EQ(o.logFolder, "l");
    EXPECT_EQ(o.forum, "fxyz");

    // After "--", "-odd" is taken as the forum name rather than an option.
    ASSERT_EQ(ParseRoomsOptions({"rooms", "--", "-odd"}, o, error), ParseResult::Ok);
    EXPECT_EQ(o.forum, "-odd");
    // "--help" answers Help even after a command that takes no options of its own.
    EXPECT_EQ(ParseRoomsOptions({"folder", "--help"}, o, error), ParseResult::Help);
}

// Each line must be refused with a message: no command, the unknown command "list", rooms with no
// FORUM or with two, an extra operand after folder, --desc with a command other than rooms, a bad
// or missing encoding, an empty folder value, a repeated folder option, and unknown options.
TEST(RoomsOptions, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"list"},
        {"rooms"},
        {"rooms", "A", "B"},
        {"folder", "x"},
        {"forums", "--desc"},
        {"--desc", "folder"},
        {"--encoding", "euc", "forums"},
        {"--encoding"},
        {"--main-folder", "", "forums"},
        {"--wine-prefix=", "forums"},
        {"--log-folder", "", "forums"},
        {"--main-folder", "a", "--main-folder", "b", "forums"},
        {"-x", "forums"},
        {"--rooms", "forums"},
    };
    for (const auto& args : bad) {
        RoomsOptions o;
        std::string error;
        EXPECT_EQ(ParseRoomsOptions(args, o, error), ParseResult::UsageError)
            << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
