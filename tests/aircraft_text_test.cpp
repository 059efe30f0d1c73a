// CP932 text rules of the browser: upper-casing, `\`/`:` searches, the `?` wildcard, trimming,
// line cutting and the conversions of names.
#include <gtest/gtest.h>

#include "aircraft/cp932_text.h"
#include "aircraft/install_search.h"
#include "aircraft_test_util.h"

using aircraft_test::J;

namespace {

TEST(Cp932Text, UpperCasingSkipsSecondBytes) {
    // ヂ is 83 61: its second byte is 'a' and must stay.
    EXPECT_EQ(aircraft::UpperAscii(J("mesヂa_01.log")), J("MESヂA_01.LOG"));
    EXPECT_EQ(aircraft::UpperAscii(std::string("\x83", 1)), std::string("\x83", 1));
    EXPECT_TRUE(aircraft::EqualsIgnoringCase(J("fxyzヂ"), J("FXYZヂ")));
    EXPECT_FALSE(aircraft::EqualsIgnoringCase(J("ヂ"), std::string("\x83\x41", 2)));
}

TEST(Cp932Text, FolderPart) {
    struct Case {
        std::string path, want;
    };
    const Case cases[] = {
        {"C:\\AC97\\AIRCRAFT.EXE /Automation", "C:\\AC97\\"},
        {"C:\\AC97\\", "C:\\AC97\\"},
        {"C:AIRCRAFT.EXE", "C:\\"},
        {"AIRCRAFT.EXE", ""},
        {"", ""},
        // 表 (95 5C) and ソ (83 5C) end in a backslash byte that is no separator.
        {J("C:\\AC\\表ソ.EXE"), "C:\\AC\\"},
        {J("表ソ"), ""},
        {J("C:\\表\\x"), J("C:\\表\\")},
    };
    for (const Case& c : cases) EXPECT_EQ(aircraft::FolderPart(c.path), c.want) << c.path;
    EXPECT_FALSE(aircraft::EndsWithChar(J("表"), '\\'));
    EXPECT_TRUE(aircraft::EndsWithChar(J("表\\"), '\\'));
}

TEST(Cp932Text, Wildcard) {
    struct Case {
        const char* pattern;
        std::string name;
        bool match;
    };
    const Case cases[] = {
        {"Mes_??.LOG", "MES_01.LOG", true},       {"Mes_??.LOG", "mes_01.log", true},
        {"Mes_??.LOG", "MES_1.LOG", false},       {"Mes_??.LOG", "MES_001.LOG", false},
        {"Mes_??.LOG", J("MES_表1.LOG"), true},  // one double-byte and one single-byte character
        {"Mes_??.LOG", J("MES_表.LOG"), false},  // one character only
        {"Mes_??.LOG", J("MES_ヂ1.LOG"), true},   {"AR_?????.LOG", "AR_00001.LOG", true},
        {"AR_?????.LOG", "AR_0001.LOG", false},   {"MES.LOG", J("MES.LOG"), true},
        {"A", std::string("\x83\x41", 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aircraft::MatchWildcard(c.pattern, c.name), c.match)
            << c.pattern << " " << c.name;
}

TEST(Cp932Text, TrimAndLines) {
    EXPECT_EQ(aircraft::Trim(std::string_view(" \t\x01 a b \x1f\x20", 9)), "a b");
    EXPECT_EQ(aircraft::Trim(J("　a　")), J("　a　")) << "a full-width space stays";
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(aircraft::TextLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(aircraft::TextLines("a\n\nb\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(aircraft::TextLines(std::string_view("a\nb\0c\nd", 7)), (Lines{"a", "b"}));
    EXPECT_EQ(aircraft::TextLines(""), Lines{});
}

TEST(Cp932Text, NameConversions) {
    // Valid UTF-8 becomes CP932; what CP932 lacks becomes "?"; other bytes are CP932 already.
    EXPECT_EQ(aircraft::DiskNameToCp932("星空の部屋"), J("星空の部屋"));
    EXPECT_EQ(aircraft::DiskNameToCp932("caf\xC3\xA9"), "caf?");
    EXPECT_EQ(aircraft::DiskNameToCp932(J("表示")), J("表示"));
    EXPECT_EQ(aircraft::DiskNameToCp932("MES_01.LOG"), "MES_01.LOG");
    // Bytes without a character, single or paired, are U+FFFD for display.
    EXPECT_EQ(aircraft::Cp932ToUtf8Display(std::string("a\x80\xA0\xFD\xFE\xFF", 6)),
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(aircraft::Cp932ToUtf8Display(J("会議室")), "会議室");
    EXPECT_EQ(aircraft::Cp932ToUtf8Display(std::string("\x82\x0a", 2)), "\xEF\xBF\xBD\n");
    // Codes that share a character show it; an unassigned pair (85 40, "\x85@") is one U+FFFD.
    EXPECT_EQ(aircraft::Cp932ToUtf8Display("\xee\xe0\x8b\xb4\x85@A\x87\x90"), "髙橋\uFFFDA≒");
    // From the disk: each character as the code it converts back to; ¥ has none of its own.
    EXPECT_EQ(aircraft::DiskNameToCp932("髙橋≒"), "\xfb\xfc\x8b\xb4\x81\xe0");
    EXPECT_EQ(aircraft::DiskNameToCp932("a¥b"), "a?b");
    EXPECT_EQ(aircraft::Cp932ToDiskName("\xee\xe0\xf0\x40"), "髙\uE000");
}

}  // namespace

namespace {

// Every way of cutting a text into blocks gives the lines the whole text gives, for both kinds
// of line ends.
std::vector<std::string> CutInBlocks(std::string_view text, aircraft::LineEnds ends, size_t block,
                                     size_t stopAfter = SIZE_MAX) {
    std::vector<std::string> lines;
    const aircraft::LineVisitor onLine = [&](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < stopAfter;
    };
    aircraft::LineCutter cutter(ends, onLine);
    for (size_t at = 0;; at += block) {
        const std::string_view piece = text.substr(std::min(at, text.size()), block);
        if (!cutter.Feed(piece, at + block >= text.size())) break;
    }
    return lines;
}

TEST(Cp932Text, LinesCutFromBlocks) {
    using aircraft::LineEnds;
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string text;
        LineEnds ends;
        Lines want;
    };
    const Case cases[] = {
        {"every line end", "a\r\nb\rc\nd", LineEnds::Catalogue, {"a", "b", "c", "d"}},
        {"empty lines", "\r\n\r\r\n\n", LineEnds::Catalogue, {"", "", "", ""}},
        {"CR LF is one end", "a\r\n\nb", LineEnds::Catalogue, {"a", "", "b"}},
        {"a NUL ends the text", std::string("a\r\nb\0c\nd", 8), LineEnds::Catalogue, {"a", "b"}},
        {"a NUL after a line end", std::string("a\r\0b", 4), LineEnds::Catalogue, {"a"}},
        {"empty text", "", LineEnds::Catalogue, {}},
        {"registry: LF only", "a\rb\r\nc\n\rd", LineEnds::Registry, {"a\rb", "c", "\rd"}},
        {"registry: NUL kept",
         std::string("a\0b\nc", 5),
         LineEnds::Registry,
         {std::string("a\0b", 3), "c"}},
        {"registry: last line's CR", "a\nb\r", LineEnds::Registry, {"a", "b"}},
    };
    for (const Case& c : cases) {
        for (size_t block = 1; block <= c.text.size() + 1; ++block)
            EXPECT_EQ(CutInBlocks(c.text, c.ends, block), c.want) << c.what << ", block " << block;
    }
    EXPECT_EQ(CutInBlocks("a\nb\nc", LineEnds::Catalogue, 1, 2), (Lines{"a", "b"}))
        << "the visitor stops the cutting";
}

TEST(Cp932Text, LongLinesKeepTheirHead) {
    using aircraft::kMaxLineBytes;
    using aircraft::LineEnds;
    const std::string tail = "\r\nnext\n";
    std::string crInHead(kMaxLineBytes + 10, 'x');
    crInHead[kMaxLineBytes - 1] = '\r';  // the line was cut: the registry keeps the CR
    struct Case {
        const char* what;
        std::string text;
        LineEnds ends;
        std::string first;
    };
    const Case cases[] = {
        {"catalogue", std::string(kMaxLineBytes + 10, 'x') + tail, LineEnds::Catalogue,
         std::string(kMaxLineBytes, 'x')},
        {"registry", std::string(kMaxLineBytes + 10, 'x') + tail, LineEnds::Registry,
         std::string(kMaxLineBytes, 'x')},
        {"registry, CR in the head", crInHead + tail, LineEnds::Registry,
         crInHead.substr(0, kMaxLineBytes)},
        {"just short enough", std::string(kMaxLineBytes, 'x') + tail, LineEnds::Catalogue,
         std::string(kMaxLineBytes, 'x')},
    };
    for (const Case& c : cases) {
        for (size_t block : {size_t{4096}, size_t{65536}, c.text.size()}) {
            const std::vector<std::string> lines = CutInBlocks(c.text, c.ends, block);
            ASSERT_EQ(lines.size(), 2u) << c.what << ", block " << block;
            EXPECT_TRUE(lines[0] == c.first) << c.what << ", block " << block;
            EXPECT_EQ(lines[1], "next") << c.what << ", block " << block;
        }
    }
}

}  // namespace
