// The shell link reader on links written by our own small writer: the ANSI and Unicode paths,
// the suffix, the path the item ids spell (as Wine and the Windows shell write them), and the
// links that name nothing.
#include <gtest/gtest.h>

#include "aircraft/shell_link.h"
#include "aircraft_test_util.h"

using aircraft_test::J;
using aircraft_test::LinkFields;
using aircraft_test::WineLink;
using aircraft_test::WriteLink;

constexpr std::u16string_view kWinePath = u"C:\\Program Files\\エアクラフト 97\\AirCraft.exe";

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
    LinkFields wine = WineLink(kWinePath);
    LinkFields wineUnicodeInfo = wine;
    wineUnicodeInfo.unicodeBase = u"D:\\INFO\\";
    wineUnicodeInfo.unicodeSuffix = u"AirCraft.exe";
    LinkFields wineNoInfo = wine;
    wineNoInfo.linkInfo = false;
    LinkFields wineNetwork = wine;
    wineNetwork.localFlag = false;
    const Case cases[] = {
        {"Wine, no Unicode link info: the item ids", wine,
         J("C:\\Program Files\\エアクラフト 97\\AirCraft.exe")},
        {"Unicode link info before the item ids", wineUnicodeInfo, "D:\\INFO\\AirCraft.exe"},
        {"item ids without link info", wineNoInfo,
         J("C:\\Program Files\\エアクラフト 97\\AirCraft.exe")},
        {"item ids with a network link info", wineNetwork,
         J("C:\\Program Files\\エアクラフト 97\\AirCraft.exe")},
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

namespace {

using aircraft_test::DriveItem;
using aircraft_test::FileItem;
using aircraft_test::FileItemFields;
using aircraft_test::RootFolderItem;

FileItemFields Named(std::string primary, std::u16string longName, uint16_t version = 0) {
    FileItemFields f;
    f.primary = std::move(primary);
    f.primary += '\0';
    f.longName = std::move(longName);
    f.extVersion = version;
    return f;
}

// The items of a link whose link info has the ANSI path "C:\ANSI\A.EXE" only.
std::string LinkWithItems(const std::vector<std::string>& items) {
    LinkFields link;
    link.base = "C:\\ANSI\\A.EXE";
    link.idItems = items;
    if (items.empty()) link.idItems = {std::string(2, '\0')};  // the terminal id alone
    return WriteLink(link);
}

TEST(ShellLink, ItemIdLists) {
    struct Case {
        const char* what;
        std::vector<std::string> items;
        std::string want;
    };
    const std::string root = RootFolderItem();
    const std::string wineC = DriveItem('C'), shellC = DriveItem('c', 0x2F);
    FileItemFields noLong = Named("PROGRA~1", u"");
    FileItemFields cp932 = Named(J("表ソ"), u"");
    FileItemFields unicodePrimary;
    unicodePrimary.primary = std::string("\x68\x88\xBD\x30\0\0", 6);  // 表ソ in UTF-16
    std::string unicodeItem = FileItem(unicodePrimary);
    unicodeItem[2] = 0x35;
    // The item's last bytes, the offset of its block, pointing past the item: a block with the
    // signature is still found, one without is not.
    std::string badOffset = FileItem(Named("?A", u"エA", 3));
    badOffset[badOffset.size() - 2] = '\x7F';
    std::string badOffsetNoSig = FileItem(Named("?B", u"エB"));
    badOffsetNoSig[badOffsetNoSig.size() - 2] = '\x7F';
    std::string longItem = FileItem(Named("X", u"Y"));
    longItem[0] = '\x7F';  // an item longer than the list
    std::string unterminated = FileItem(Named("?", u"エ"));
    unterminated[unterminated.size() - 4] = 'x';  // the long name's NUL overwritten
    const Case cases[] = {
        {"Wine's items",
         {root, wineC, FileItem(Named("?", u"エ")), FileItem(Named("B", u"b"))},
         J("C:\\エ\\b")},
        {"the shell's drive item, no root",
         {shellC, FileItem(Named("A", u"Long A"))},
         "c:\\Long A"},
        {"extension version 3", {root, wineC, FileItem(Named("A", u"ア", 3))}, J("C:\\ア")},
        {"extension version 7", {root, wineC, FileItem(Named("A", u"ア", 7))}, J("C:\\ア")},
        {"extension version 8", {root, wineC, FileItem(Named("A", u"ア", 8))}, J("C:\\ア")},
        {"extension version 9", {root, wineC, FileItem(Named("A", u"ア", 9))}, J("C:\\ア")},
        {"no long name: the primary name", {root, wineC, FileItem(noLong)}, "C:\\PROGRA~1"},
        {"a CP932 primary name", {root, wineC, FileItem(cp932)}, J("C:\\表ソ")},
        {"a Unicode primary name", {root, wineC, unicodeItem}, J("C:\\表ソ")},
        {"a block found by its signature", {root, wineC, badOffset}, J("C:\\エA")},
        {"a block not found: the primary name", {root, wineC, badOffsetNoSig}, "C:\\?B"},
        {"a long name without its NUL: the primary name", {root, wineC, unterminated}, "C:\\?"},
        {"the drive alone", {root, wineC}, "C:\\"},
        {"no drive: the ANSI path", {root, FileItem(Named("A", u"a"))}, "C:\\ANSI\\A.EXE"},
        {"no items: the ANSI path", {}, "C:\\ANSI\\A.EXE"},
        {"an item after the drive that is no file: the ANSI path",
         {root, wineC, RootFolderItem()},
         "C:\\ANSI\\A.EXE"},
        {"an item longer than the list: the ANSI path", {root, wineC, longItem}, "C:\\ANSI\\A.EXE"},
        {"an item of 2 bytes: the ANSI path",
         {root, std::string("\x02\x00", 2), wineC},
         "C:\\ANSI\\A.EXE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aircraft::ReadShellLinkTarget(LinkWithItems(c.items)), c.want) << c.what;
}

// A Wine link cut anywhere: inside its header or id list it names nothing; once the id list is
// whole, the path it spells, however little of the link info follows.
TEST(ShellLink, WineLinkCutAnywhere) {
    const LinkFields link = WineLink(kWinePath);
    const std::string whole = WriteLink(link);
    size_t idListSize = 2;  // the items and the terminal id
    for (const std::string& item : link.idItems) idListSize += item.size();
    const size_t idListEnd = 76 + 2 + idListSize;
    const std::string target = J("C:\\Program Files\\エアクラフト 97\\AirCraft.exe");
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_EQ(aircraft::ReadShellLinkTarget(whole.substr(0, n)), n < idListEnd ? "" : target)
            << n;
}

// A link info that does not hold together beside a good id list: the id list's path. Beside an
// id list that spells nothing, a bad link info names nothing.
TEST(ShellLink, BrokenLinkInfoLeavesTheIdList) {
    const std::string target = J("C:\\Program Files\\エアクラフト 97\\AirCraft.exe");
    const std::string good = WriteLink(WineLink(kWinePath));
    const std::string junkIds = WriteLink(LinkFields());  // 20 bytes of junk as its id list
    auto infoAt = [](const std::string& link) {
        return 76 + 2 +
               static_cast<size_t>(static_cast<unsigned char>(link[76]) |
                                   static_cast<unsigned char>(link[77]) << 8);
    };
    struct Case {
        const char* what;
        size_t offset;  // into the link info
        uint32_t value;
    };
    const Case cases[] = {
        {"size past the end of the file", 0, 0x7FFFFFFF},
        {"header shorter than its fields", 4, 0x10},
        {"header longer than the info", 4, 0x7FFF},
        {"base path offset past the info", 16, 0x7FFF},
        {"base path offset inside the header", 16, 4},
    };
    for (const Case& c : cases) {
        for (const std::string* link : {&good, &junkIds}) {
            std::string broken = *link;
            const size_t at = infoAt(broken) + c.offset;
            for (int i = 0; i < 4; ++i)
                broken[at + i] = static_cast<char>((c.value >> (8 * i)) & 0xFF);
            EXPECT_EQ(aircraft::ReadShellLinkTarget(broken), link == &good ? target : "")
                << c.what << (link == &good ? "" : ", junk id list");
        }
    }
    // A Unicode base path without its NUL.
    LinkFields unicode = WineLink(kWinePath);
    unicode.unicodeBase = u"D:\\INFO\\";
    std::string broken = WriteLink(unicode);
    const size_t info = infoAt(broken);
    const size_t infoSize = static_cast<unsigned char>(broken[info]) |
                            static_cast<unsigned char>(broken[info + 1]) << 8;
    // The info ends in the Unicode suffix's NUL: make it and the base's end run into the strings.
    for (size_t i = info + 0x24; i < info + infoSize; ++i)
        if (broken[i] == '\0') broken[i] = 'x';
    EXPECT_EQ(aircraft::ReadShellLinkTarget(broken), target) << "Unicode base without its NUL";
}

}  // namespace
