// Line kinds, header and date readers, and CountChars.
#include <gtest/gtest.h>

#include "engine/line_kinds.h"
#include "engine_test_util.h"

using namespace engine;
using engine_test::DateLine;
using engine_test::J;
using engine_test::LongHeader;
using engine_test::ShortHeader;

namespace {

// Returns s with the byte at 1-based position pos replaced.
std::string With(std::string s, size_t pos, char c) {
    // Positions count from 1, to match the byte positions named in the tests' messages.
    s[pos - 1] = c;
    return s;
}

// IsLongHeader is checked one byte at a time: each failing case breaks a single position of a
// valid 43-byte header. The tested positions are 3 (digit), 6 (slash), 9 (second number), 12
// (space), 14 and 20 (ID) and 21 to 22 (spaces).
TEST(LineKinds, LongHeaderByteTests) {
    const std::string ok = LongHeader("00123", "ABC01234", "handle", J("題名"));
    ASSERT_EQ(ok.size(), 43u);
    EXPECT_TRUE(IsLongHeader(ok));
    EXPECT_FALSE(IsShortHeader(ok));
    EXPECT_TRUE(IsLongHeader(LongHeader("99999", "********", "", "ab")));
    EXPECT_TRUE(IsLongHeader(ok.substr(0, 41)));
    // 41 bytes is the shortest long header accepted; 40 is refused.
    EXPECT_FALSE(IsLongHeader(ok.substr(0, 40))) << "length";
    EXPECT_FALSE(IsLongHeader(With(ok, 3, 'x'))) << "number digit";
    EXPECT_FALSE(IsLongHeader(With(ok, 6, '-'))) << "slash";
    EXPECT_FALSE(IsLongHeader(With(ok, 9, ' '))) << "second number";
    EXPECT_FALSE(IsLongHeader(With(ok, 12, 'x'))) << "space before ID";
    EXPECT_FALSE(IsLongHeader(With(ok, 14, 'b'))) << "ID capitals";
    EXPECT_FALSE(IsLongHeader(With(ok, 20, 'Z'))) << "ID digits";
    EXPECT_FALSE(IsLongHeader(With(ok, 21, 'x'))) << "spaces after ID";
    EXPECT_FALSE(IsLongHeader(With(ok, 22, 'x')));
    // An ID made entirely of '*' is accepted, but a partly starred one is not.
    EXPECT_FALSE(IsLongHeader(LongHeader("00123", "*******1", "h", "title"))) << "partial stars";
    EXPECT_TRUE(IsLongHeader(With(ok, 39, 'x'))) << "position 39 is not tested";
}

// Short header checks: 43 bytes built, with 40 as the minimum accepted. Each listed position
// refuses an 'x': 2, 4, 6, 8 to 10, 12, 17, 19 and 20. Position 37 is not tested.
TEST(LineKinds, ShortHeaderByteTests) {
    const std::string ok = ShortHeader("123", "XYZ98765", "handle", "title");
    ASSERT_EQ(ok.size(), 43u);
    EXPECT_TRUE(IsShortHeader(ok));
    EXPECT_FALSE(IsLongHeader(ok));
    EXPECT_TRUE(IsShortHeader(ok.substr(0, 40)));
    EXPECT_FALSE(IsShortHeader(ok.substr(0, 39)));
    for (size_t pos : {2u, 4u, 6u, 8u, 9u, 10u, 12u, 17u, 19u, 20u})
        EXPECT_FALSE(IsShortHeader(With(ok, pos, 'x'))) << "position " << pos;
    EXPECT_TRUE(IsShortHeader(With(ok, 37, 'x')));
    EXPECT_TRUE(IsShortHeader(ShortHeader("000", "********", "", "ab")));
}

// Only the shape of a date line is tested, not its values, so month 13 and hour 99 pass. Each
// listed position refuses an 'x', and a room number may be written with a leading space or a
// leading zero.
TEST(LineKinds, DateLineByteTests) {
    const std::string ok = "( 5)   98/10/01 12:34";
    EXPECT_TRUE(IsDateLine(ok));
    EXPECT_TRUE(IsDateLine("(12)   00/02/29 00:00 and more"));
    EXPECT_TRUE(IsDateLine("(99)   98/13/40 99:99")) << "values are read later";
    // 20 bytes is one byte too short; 21 is needed.
    EXPECT_FALSE(IsDateLine(ok.substr(0, 20)));
    for (size_t pos : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 10u, 12u, 13u, 15u, 16u, 17u, 19u, 21u})
        EXPECT_FALSE(IsDateLine(With(ok, pos, 'x'))) << "position " << pos;
    // DateLineStamp drops the room prefix and appends ":00" seconds. DateLineRoom reads "( 5)" as
    // 5 and "(07)" as 7.
    EXPECT_EQ(DateLineStamp(ok), "98/10/01 12:34:00");
    EXPECT_EQ(DateLineRoom(ok), 5);
    EXPECT_EQ(DateLineRoom("(07)   98/10/01 12:34"), 7);
    EXPECT_EQ(DateLineRoom("(42)   98/10/01 12:34"), 42);
}

// A room line starts with "- MES(", has "):" and ends with a date and " -". Leading "--", a
// trailing space, a dash inside the date, a letter in the date, or fewer than 28 bytes make it
// fail.
TEST(LineKinds, RoomLineAndEndMark) {
    const std::string ok = engine_test::RoomLine();
    EXPECT_TRUE(IsRoomLine(ok));
    EXPECT_TRUE(IsRoomLine("- MES(3): xx):yy         01/02/03 -"));
    EXPECT_FALSE(IsRoomLine("- MES(3)  xx  yy          01/02/03 -")) << "no '):'";
    EXPECT_FALSE(IsRoomLine("- MEX(3): xx  yy          01/02/03 -")) << "no 'MES('";
    EXPECT_FALSE(IsRoomLine("-- MES(3): x               01/02/03 -"));
    EXPECT_FALSE(IsRoomLine("- MES(3): x               01/02/03 - "));
    EXPECT_FALSE(IsRoomLine("- MES(3): x               01-02/03 -"));
    EXPECT_FALSE(IsRoomLine("- MES(3): x               0a/02/03 -"));
    EXPECT_FALSE(IsRoomLine("- MES(1):  01/02/03 -")) << "shorter than 28";
    // The end mark is a space followed by a backspace byte; the reverse order and a lone space
    // fail.
    EXPECT_TRUE(IsEndMark(std::string(" \x08", 2)));
    EXPECT_TRUE(IsEndMark(engine_test::kEndMark));
    EXPECT_FALSE(IsEndMark("\x08 "));
    EXPECT_FALSE(IsEndMark(" "));
}

// LineKinds returns every kind as bits in one byte, with kKindKnown always set. Each bit must
// agree with the matching single test, and plain text or an empty line carry only kKindKnown.
TEST(LineKinds, AllKindsAtOnceAsBits) {
    // A line of each kind (no line can be of two), built by hand too, and text.
    const std::string longHeader = LongHeader("00123", "ABC01234", "handle", "title");
    const std::string shortByHand = "123/456   ABC01234  " + std::string(22, 'x');
    struct Case {
        std::string line;
        uint8_t kinds;
    } cases[] = {
        {longHeader, kKindLongHeader},
        {ShortHeader("045", "XYZ98765", "nick", "title"), kKindShortHeader},
        {DateLine("12", "98/04/01 21:40"), kKindDate},
        {engine_test::RoomLine(), kKindRoom},
        {engine_test::kEndMark, kKindEndMark},
        {shortByHand, kKindShortHeader},
        {"- MES(1): " + std::string(10, 'x') + " 98/10/01 -", kKindRoom},
        {"plain text", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const uint8_t k = LineKinds(c.line);
        EXPECT_EQ(k, kKindKnown | c.kinds) << c.line;
        EXPECT_EQ((k & kKindLongHeader) != 0, IsLongHeader(c.line)) << c.line;
        EXPECT_EQ((k & kKindShortHeader) != 0, IsShortHeader(c.line)) << c.line;
        EXPECT_EQ((k & kKindDate) != 0, IsDateLine(c.line)) << c.line;
        EXPECT_EQ((k & kKindRoom) != 0, IsRoomLine(c.line)) << c.line;
        EXPECT_EQ((k & kKindEndMark) != 0, IsEndMark(c.line)) << c.line;
    }
}

TEST(LineKinds, ParseHeaders) {
    // The texts are views into the line, which must outlive them.
    std::string line = LongHeader("00123", "ABC01234", J("はんどる"), J("題名です"));
    HeaderTexts h = ParseLongHeader(line);
    EXPECT_EQ(h.Number, "00123");
    EXPECT_EQ(h.ID, "ABC01234");
    EXPECT_EQ(h.Handle, J("はんどる"));
    EXPECT_EQ(h.Title, J("題名です"));

    // Trailing control bytes of the handle go too; inner blanks stay.
    line = "00001/00002 ABC01234  a b\t\x01          " + std::string(" title");
    // The tab and 0x01 after "a b" are trimmed along with the spaces.
    h = ParseLongHeader(line);
    EXPECT_EQ(h.Handle, "a b");
    EXPECT_EQ(h.Title, "title");

    // No space at 39 after a short handle: the title starts at 39.
    line = LongHeader("00123", "ABC01234", "short", "Title!", 'T');
    h = ParseLongHeader(line);
    EXPECT_EQ(h.Title, "TTitle!");
    // A 16-byte handle without a space: back to position 22, the title starts with the handle.
    line = LongHeader("00123", "ABC01234", "HHHHHHHHHHHHHHHH", "tail", 'x');
    h = ParseLongHeader(line);
    EXPECT_EQ(h.Handle, "HHHHHHHHHHHHHHHH");
    // The 16-byte handle is kept whole, and the title repeats it, followed by the 'x' and "tail".
    EXPECT_EQ(h.Title, "HHHHHHHHHHHHHHHHxtail");

    line = ShortHeader("045", "XYZ98765", "nick", J("件名"));
    h = ParseShortHeader(line);
    EXPECT_EQ(h.Number, "045");
    EXPECT_EQ(h.ID, "XYZ98765");
    EXPECT_EQ(h.Handle, "nick");
    EXPECT_EQ(h.Title, J("件名"));
    line = ShortHeader("045", "XYZ98765", "nick", "Title", 'T');
    h = ParseShortHeader(line);
    EXPECT_EQ(h.Title, "TTitle") << "from 38, after the space at 37";
    // Position 37 (index 36) is overwritten with 'y', so there is no space there. The title then
    // takes the full handle, the 'y' and the bytes after it.
    line = ShortHeader("045", "XYZ98765", "HHHHHHHHHHHHHHHH", "z", 'x').replace(36, 1, "y");
    h = ParseShortHeader(line);
    EXPECT_EQ(h.Title, "HHHHHHHHHHHHHHHHyxz");
}

// Rules: bytes up to 0x20 (blanks, controls, NUL) are skipped. 0x21–0x5F, 0x61–0x7E and 0xA1–0xDF
// count one each. Any other byte opens a pair that consumes two bytes and counts one unless the
// lead is 0x81 with a second byte up to 0x40. Example: ">>" plus " 漢字" counts 2, skips the space
// and counts 2 pairs, giving 4.
TEST(CountChars, Rules) {
    struct Case {
        std::string line;
        int32_t count;
        const char* why;
    } cases[] = {
        {"", 0, "empty"},
        {"   \t ", 0, "only blanks"},
        {"ab c", 3, "space not counted"},
        {J("　アイウ"), 3, "full-width space then katakana"},
        {J("漢字ひらがなカタカナ"), 10, "double-byte"},
        {J("ｱｲｳ"), 3, "half-width katakana"},
        {J("、。"), 2, "0x81 punctuation after 0x8140"},
        {"\x81\x3f", 0, "0x81 pair before the full-width space"},
        {"\x81", 0, "lone 0x81 at the end"},
        {"\x82", 1, "lone lead byte at the end counts"},
        {"`a", 0, "grave accent hides the next byte"},
        {"\x7f"
         "ab",
         1, "DEL hides one byte"},
        {"\x80xy", 1, "0x80 hides one byte"},
        {"\xa0x", 1, "0xA0 counts with the next byte"},
        {"\xfd\xfe\xff", 2, "0xFD-0xFF count with the next byte"},
        {std::string("a\0b", 3), 2, "NUL is skipped"},
        {std::string("\x82\0a", 3), 2, "pair cut by NUL counts as its lead, then a"},
        {std::string("\x81\0a", 3), 1, "0x81 cut by NUL counts nothing"},
        {"\x1a\x08x", 1, "control bytes"},
        {">>" + J(" 漢字"), 4, "quoted line of the examples"},
        {J("ａｂ") + "\x82", 3, "lead byte last"},
    };
    for (const Case& c : cases) EXPECT_EQ(CountChars(c.line), c.count) << c.why;
}

// Both CountChars and CountCharsBytewise must match this reference on every string. A lone last
// byte is paired with 0, so "\x82" counts and "\x81" does not.
TEST(CountChars, AgreesWithAPlainByteWalkOnRandomBytes) {
    // Reference: the rules written the slowest way.
    auto reference = [](const std::string& s) {
        int32_t n = 0;
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c <= 0x20) {
                ++i;
            } else if ((c >= 0x21 && c <= 0x5F) || (c >= 0x61 && c <= 0x7E) ||
                       (c >= 0xA1 && c <= 0xDF)) {
                ++n;
                ++i;
            } else {
                const unsigned char d = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
                if (c > 0x81 || (c == 0x81 && d > 0x40)) ++n;
                i += 2;
            }
        }
        return n;
    };
    // Uniform random bytes, and bytes drawn from the values where the rules turn (runs of pair
    // bytes of every length, 0x81 before 0x40 and 0x41, blanks and NUL), over lengths that
    // cross several 64-byte blocks.
    const unsigned char edges[] = {0x81, 0x40, 0x41, 0x82, 0x60, 0x7F, 0x80, 0xA0, 0xA1,
                                   0xDF, 0xE0, 0xFC, 0xFF, 0x20, 0x21, 0x00, 0x0D, 'a'};
    // The fixed seed makes any failure repeatable from the printed t. Odd t gives lengths under 40
    // and even t under 300. When t is a multiple of 3 the bytes are uniform; otherwise they are
    // drawn from edges.
    std::srand(11);
    for (int t = 0; t < 20000; ++t) {
        std::string s(static_cast<size_t>(std::rand() % (t % 2 ? 40 : 300)), '\0');
        for (char& ch : s)
            ch = static_cast<char>(t % 3 ? edges[std::rand() % sizeof edges] : std::rand());
        ASSERT_EQ(CountChars(s), reference(s)) << t;
        ASSERT_EQ(CountCharsBytewise(s), reference(s)) << t;
    }
    // A pair whose first byte ends one 64-byte block: its second byte is the next block's first.
    for (size_t lead = 60; lead < 70; ++lead) {
        for (const char* pair : {"\x81\x40", "\x81\x41", "\x82\x41", "`a", "\x82 "}) {
            std::string s(lead, 'x');
            s += pair;
            s += "b";
            EXPECT_EQ(CountChars(s), reference(s)) << lead << " " << pair;
            // An even-length run of 0x88 lead bytes, after one 'y' when lead is odd, pairs up
            // exactly, so the tested pair still starts at index lead while a pair run crosses the
            // boundary.
            s = std::string(lead % 2, 'y') + std::string(lead - lead % 2, '\x88') + pair + "b";
            EXPECT_EQ(CountChars(s), reference(s)) << lead << " " << pair;
        }
    }
}

}  // namespace
