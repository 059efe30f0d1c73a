// The shell link reader on links written by our own small writer: the ANSI and Unicode paths,
// the suffix, and the links that name nothing.
#include <gtest/gtest.h>

#include "aircraft/shell_link.h"
#include "aircraft_test_util.h"

using aircraft_test::J;
using aircraft_test::LinkFields;
using aircraft_test::WriteLink;

namespace {

TEST(ShellLink, Targets) {
    struct Case {
        const char* what;
        LinkFields link;
        std::string want;
    };
    LinkFields plain;
    LinkFields noIdList;
    noIdList.idList = false;
    LinkFields suffix;
    suffix.base = "C:\\AC97\\";
    suffix.suffix = "AIRCRAFT.EXE";
    LinkFields unicode;
    unicode.base = "C:\\PROGRA~1\\AIRCRA~1.EXE";
    unicode.unicodeBase = u"C:\\Program Files\\エア\\";
    unicode.unicodeSuffix = u"AirCraft.exe";
    LinkFields cp932;
    cp932.base = J("C:\\表ソ\\AIRCRAFT.EXE");
    LinkFields noInfo;
    noInfo.linkInfo = false;
    LinkFields network;
    network.localFlag = false;
    LinkFields badHeader;
    badHeader.headerSize = 0x4D;
    LinkFields badClsid;
    badClsid.goodClsid = false;
    const Case cases[] = {
        {"ANSI path", plain, "C:\\AC97\\AIRCRAFT.EXE"},
        {"without item id list", noIdList, "C:\\AC97\\AIRCRAFT.EXE"},
        {"base and suffix", suffix, "C:\\AC97\\AIRCRAFT.EXE"},
        {"Unicode forms, long path", unicode, J("C:\\Program Files\\エア\\AirCraft.exe")},
        {"CP932 bytes kept", cp932, J("C:\\表ソ\\AIRCRAFT.EXE")},
        {"no link info", noInfo, ""},
        {"network target only", network, ""},
        {"wrong header size", badHeader, ""},
        {"wrong class id", badClsid, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aircraft::ReadShellLinkTarget(WriteLink(c.link)), c.want) << c.what;
}

TEST(ShellLink, EveryCutNamesNothingOrStaysInside) {
    LinkFields unicode;
    unicode.unicodeBase = u"C:\\A\\";
    unicode.unicodeSuffix = u"B.EXE";
    for (const LinkFields& link : {LinkFields(), unicode}) {
        const std::string whole = WriteLink(link);
        // A link cut anywhere before the end of its link info names nothing.
        for (size_t n = 0; n + 4 < whole.size(); ++n)
            EXPECT_EQ(aircraft::ReadShellLinkTarget(whole.substr(0, n)), "") << n;
    }
    // An offset pointing past the link info names nothing.
    std::string broken = WriteLink(LinkFields());
    broken[76 + 22 + 16] = '\x7F';
    EXPECT_EQ(aircraft::ReadShellLinkTarget(broken), "");
}

}  // namespace
