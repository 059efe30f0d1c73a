// How the window shows a path: name by name, UTF-8 where it is UTF-8, else CP932.
#include <gtest/gtest.h>

#include "app/path_display.h"
#include "sjis/convert.h"

namespace {

TEST(PathDisplay, EachNameReadAsUtf8OrElseCp932) {
    const std::string sjisName = sjis::Cp932("会議室.log");  // not well-formed UTF-8
    const std::string sjisFolder = sjis::Cp932("ログ");
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"/home/user/a.log", "/home/user/a.log"},
        {"/home/ユーザー/ログ/a.log", "/home/ユーザー/ログ/a.log"},
        // A CP932 name under UTF-8 folders: only that name is converted.
        {"/home/ユーザー/" + sjisName, "/home/ユーザー/会議室.log"},
        {"/" + sjisFolder + "/" + sjisName, "/ログ/会議室.log"},
        {"relative/" + sjisName, "relative/会議室.log"},
        {"/a//b/", "/a//b/"},
        // A trail byte equal to '\' (0x5C, as in ソ) stays inside its character.
        {"/" + sjis::Cp932("ソフト"), "/ソフト"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::PathForDisplay(c.bytes), c.shown) << c.shown;
}

TEST(PathDisplay, BytesWithoutACharacterStillShowSomething) {
    // Neither UTF-8 nor CP932 text: shown as the converter shows such bytes, never dropped.
    const std::string bytes = "/x/\xff\xfe.log";
    EXPECT_EQ(app::PathForDisplay(bytes), "/x/" + sjis::Cp932ToUtf8("\xff\xfe.log"));
}

}  // namespace
