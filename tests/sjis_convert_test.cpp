// CP932 <-> UTF-8 at the edges: every code shows its character, typing gives the preferred code,
// edited text keeps the bytes of what was not changed, clear errors.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <random>

#include "sjis/convert.h"
#include "sjis/sjis.h"

using sjis::Cp932ToUtf8;
using sjis::Utf8ToCp932;
using sjis::Utf8ToCp932Edited;

namespace {

const std::string kFffd = "\uFFFD";

std::string Hex(std::string_view s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// The code points of valid UTF-8 (a malformed sequence fails the test).
std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const size_t n = sjis::DecodeUtf8(utf8, i, cp);
        EXPECT_NE(n, 0u) << "not UTF-8: " << Hex(utf8);
        if (n == 0) break;
        out += cp;
        i += n;
    }
    return out;
}

}  // namespace

TEST(Cp932Convert, RealTextBothWays) {
    struct Case {
        std::string cp932, utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\x82\xa0", "あ"},
        {"\x81\x40", "\u3000"},
        {"\xb1\xb2", "ｱｲ"},
        {"\x95\x5c", "表"},  // second byte is a backslash
        {"\x81\x84\x81\x62", "＞｜"},
        {"\x81\x60", "～"},
        {"\x5c\x7e", "\\~"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    }
}

// One row per kind of code: what it shows, and that what follows it shows unharmed.
TEST(Cp932Convert, EveryKindOfCodeShows) {
    struct Case {
        const char* kind;
        std::string cp932, shown;
    } cases[] = {
        // NEC row 13: its own characters, and those that repeat a code of row 2.
        {"NEC row 13", "\x87\x40", "①"},
        {"NEC row 13", "\x87\x80", "〝"},
        {"NEC row 13 = 81E0", "\x87\x90", "≒"},
        {"NEC row 13 = 81DF", "\x87\x91", "≡"},
        {"NEC row 13 = 81E7", "\x87\x92", "∫"},
        {"NEC row 13 = 81E3", "\x87\x95", "√"},
        {"NEC row 13 = 81DB", "\x87\x96", "⊥"},
        {"NEC row 13 = 81DA", "\x87\x97", "∠"},
        {"NEC row 13 = 81E6", "\x87\x9a", "∵"},
        {"NEC row 13 = 81BF", "\x87\x9b", "∩"},
        {"NEC row 13 = 81BE", "\x87\x9c", "∪"},
        // NEC-selected IBM extensions: all repeat an IBM extension or a row 2 code.
        {"NEC-selected IBM = FA5C", "\xed\x40", "纊"},
        {"NEC-selected IBM = FBFC", "\xee\xe0", "髙"},
        {"NEC-selected IBM = FA40", "\xee\xef", "ⅰ"},
        {"NEC-selected IBM = 81CA", "\xee\xf9", "￢"},
        {"NEC-selected IBM = FA57", "\xee\xfc", "＂"},
        // IBM extensions, preferred and repeated ones.
        {"IBM", "\xfa\x40", "ⅰ"},
        {"IBM", "\xfa\x55", "￤"},
        {"IBM", "\xfb\xfc", "髙"},
        {"IBM", "\xfc\x4b", "黑"},
        {"IBM = 8754", "\xfa\x4a", "Ⅰ"},
        {"IBM = 81CA", "\xfa\x54", "￢"},
        {"IBM = 878A", "\xfa\x58", "㈱"},
        {"IBM = 81E6", "\xfa\x5b", "∵"},
        // User-defined: the private-use characters every CP932 reader gives them.
        {"user-defined", "\xf0\x40", "\uE000"},
        {"user-defined", "\xf0\x7e", "\uE03E"},
        {"user-defined", "\xf0\x80", "\uE03F"},
        {"user-defined", "\xf9\xfc", "\uE757"},
        // Unassigned pairs: one U+FFFD for both bytes.
        {"unassigned", "\x85\x40", kFffd},
        {"unassigned", "\x86\x9f", kFffd},
        {"unassigned", "\x81\xad", kFffd},
        {"unassigned", "\x87\x9d", kFffd},
        {"unassigned", "\xea\xa5", kFffd},
        {"unassigned", "\xeb\x40", kFffd},
        {"unassigned", "\xef\xfc", kFffd},
        {"unassigned", "\xfc\x4c", kFffd},
        {"unassigned", "\xfc\xfc", kFffd},
        {"unassigned, trail 0x80", "\x85\x80", kFffd},
        // A lead byte before a byte that cannot follow it: U+FFFD, then that byte on its own.
        {"lead + LF", "\x82\x0a", kFffd + "\n"},
        {"lead + space", "\x82\x20", kFffd + " "},
        {"lead + digit", "\x88\x30", kFffd + "0"},
        {"lead + DEL", "\x82\x7f", kFffd + "\x7f"},
        {"lead + FD", "\xe0\xfd", kFffd + kFffd},
        {"lead + NUL", std::string("\x82\0", 2), kFffd + std::string(1, '\0')},
        // Single bytes.
        {"half-width kana", "\xa1\xb1\xdf", "｡ｱﾟ"},
        {"undefined single", "\x80", kFffd},
        {"undefined single", "\xa0", kFffd},
        {"undefined single", "\xfd\xfe\xff", kFffd + kFffd + kFffd},
    };
    // Followers that a wrong resynchronisation would swallow or garble: one in the trail range,
    // a double-byte character, and a lead byte that is a trail byte too.
    const std::pair<std::string, std::string> followers[] = {
        {"", ""}, {"a", "a"}, {"\x82\xa0", "あ"}, {"\x8b\xb4", "橋"}};
    // The same into a buffer kept from one text to the next, longer or shorter.
    std::string into = "what an earlier and longer text left in the buffer";
    for (const Case& c : cases) {
        for (const auto& [next, nextShown] : followers) {
            EXPECT_EQ(Cp932ToUtf8(c.cp932 + next), c.shown + nextShown)
                << c.kind << ": " << Hex(c.cp932 + next);
            EXPECT_EQ(Cp932ToUtf8("x" + c.cp932 + next), "x" + c.shown + nextShown)
                << c.kind << ": " << Hex(c.cp932 + next);
            sjis::Cp932ToUtf8(c.cp932 + next, into);
            EXPECT_EQ(into, c.shown + nextShown) << c.kind << ": " << Hex(c.cp932 + next);
        }
    }
}

TEST(Cp932Convert, LoneLeadByteAtTheEnd) {
    EXPECT_EQ(Cp932ToUtf8("\x82"), kFffd);
    EXPECT_EQ(Cp932ToUtf8("a\x82"), "a" + kFffd);
    EXPECT_EQ(Cp932ToUtf8("\x82\xa0\xfc"), "あ" + kFffd);
    // The reported case: 髙橋 and ≒あ, each character whole.
    EXPECT_EQ(Cp932ToUtf8("\xee\xe0\x8b\xb4"), "髙橋");
    EXPECT_EQ(Cp932ToUtf8("\x87\x90\x82\xa0"), "≒あ");
}

// Over every lead byte and every second byte: one character per pair in the trail range, and
// every character shown can be typed back as a code that shows it again.
TEST(Cp932Convert, EveryPairShowsOneCharacterThatTypesBack) {
    int shown = 0, repeated = 0;
    for (int lead = 0x81; lead <= 0xfc; ++lead) {
        if (!sjis::IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0; trail <= 0xff; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u32string cps = CodePoints(Cp932ToUtf8(pair + "a"));
            if (!sjis::IsTrailByte(static_cast<unsigned char>(trail))) {
                // The lead byte alone, then the second byte read on its own.
                ASSERT_GE(cps.size(), 3u) << Hex(pair);
                EXPECT_EQ(cps[0], U'\uFFFD') << Hex(pair);
                EXPECT_EQ(cps.size(), 3u) << Hex(pair);
                continue;
            }
            ASSERT_EQ(cps.size(), 2u) << Hex(pair);
            EXPECT_EQ(cps[1], U'a') << Hex(pair);
            if (cps[0] == U'\uFFFD') continue;
            ++shown;
            const std::string typed = sjis::Cp932CodeOf(cps[0]);
            ASSERT_FALSE(typed.empty()) << Hex(pair);
            EXPECT_EQ(Cp932ToUtf8(typed), Cp932ToUtf8(pair)) << Hex(pair);
            std::string utf8;
            EXPECT_NO_THROW(utf8 = Utf8ToCp932(Cp932ToUtf8(pair))) << Hex(pair);
            EXPECT_EQ(utf8, typed) << Hex(pair);
            if (typed != pair) ++repeated;
        }
    }
    // JIS X 0208, NEC row 13, both IBM sets and the user-defined area; hundreds repeat.
    EXPECT_GT(shown, 9000);
    EXPECT_GT(repeated, 300);
}

// What iconv itself says of one code, each conversion on a fresh converter: its UTF-8, or
// nothing when it gives none.
std::string IconvAlone(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
    char out[32];
    char* src = const_cast<char*>(in.data());
    char* dst = out;
    size_t srcLeft = in.size(), dstLeft = sizeof out;
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || srcLeft > 0) return {};
    return std::string(out, sizeof out - dstLeft);
}

// The tables against iconv, code by code: every single byte and pair shows what iconv gives it
// alone (U+FFFD where iconv gives nothing or more than one character of the BMP), and a
// character's code is the one that iconv converts it back to, when that code shows it.
TEST(Cp932Convert, TablesAreIconvCodeByCode) {
    std::vector<std::string> codes;
    for (int b = 0; b < 256; ++b)
        if (!sjis::IsLeadByte(static_cast<unsigned char>(b)))
            codes.emplace_back(1, static_cast<char>(b));
    for (int lead = 0x81; lead <= 0xfc; ++lead)
        for (int trail = 0; trail < 256; ++trail)
            if (sjis::IsLeadByte(static_cast<unsigned char>(lead)) &&
                sjis::IsTrailByte(static_cast<unsigned char>(trail)))
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    int typedBack = 0;
    for (const std::string& code : codes) {
        std::string want = IconvAlone("UTF-8", "CP932", code);
        char32_t cp = 0;
        if (want.empty() || sjis::DecodeUtf8(want, 0, cp) != want.size() || cp > 0xFFFF)
            want = kFffd;
        ASSERT_EQ(Hex(Cp932ToUtf8(code)), Hex(want)) << Hex(code);
        if (want == kFffd) continue;
        if (IconvAlone("CP932", "UTF-8", want) == code) {
            ASSERT_EQ(Hex(sjis::Cp932CodeOf(cp)), Hex(code)) << Hex(code);
            ++typedBack;
        }
    }
    EXPECT_GT(typedBack, 9000);
}

TEST(Cp932Convert, TypingGivesThePreferredCode) {
    struct Case {
        const char* utf8;
        std::string cp932;
    } cases[] = {
        {"髙", "\xfb\xfc"},     {"≒", "\x81\xe0"},
        {"∵", "\x81\xe6"},      {"￢", "\x81\xca"},
        {"ⅰ", "\xfa\x40"},      {"纊", "\xfa\x5c"},
        {"Ⅰ", "\x87\x54"},      {"㈱", "\x87\x8a"},
        {"\uE000", "\xf0\x40"}, {"髙橋", "\xfb\xfc\x8b\xb4"},
        {"¥", "\x5c"},  // typed as the backslash code, as before
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
        if (std::string(c.utf8) != "¥") {
            EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
        }
    }
}

TEST(Cp932Convert, CodeOfACharacter) {
    struct Case {
        char32_t cp;
        std::string code;
    } cases[] = {
        {U'A', "A"},
        {U'\0', std::string(1, '\0')},
        {U'\\', "\\"},
        {U'ｱ', "\xb1"},
        {U'髙', "\xfb\xfc"},
        {U'≒', "\x81\xe0"},
        {U'\uE757', "\xf9\xfc"},
        {U'¥', ""},  // typed as 5C, which shows a backslash
        {U'\uFFFD', ""},
        {U'é', ""},
        {U'\U0001F600', ""},
        {0x110000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sjis::Cp932CodeOf(c.cp), c.code) << static_cast<unsigned>(c.cp);
}

// Shown, edited, saved: what the user did not change keeps its bytes; what was typed gets the
// preferred codes.
TEST(Cp932Convert, EditedTextKeepsTheUnchangedBytes) {
    struct Case {
        const char* what;
        std::string original, edited, want;
    } cases[] = {
        {"unchanged",
         "\xee\xe0\x8b\xb4 \x87\x90\x85\x40"
         "a\x82 b\xff\x82",
         "髙橋 ≒" + kFffd + "a" + kFffd + " b" + kFffd + kFffd,
         "\xee\xe0\x8b\xb4 \x87\x90\x85\x40"
         "a\x82 b\xff\x82"},
        {"empty", "", "", ""},
        {"a digit changed", "\xee\xe0\x8b\xb4  12 \x87\x90", "髙橋  13 ≒",
         "\xee\xe0\x8b\xb4  13 \x87\x90"},
        {"typed next to a repeated code", "\x87\x90", "≒≒", "\x87\x90\x81\xe0"},
        {"typed before", "\x87\x90", "a≒", "a\x87\x90"},
        {"one of three deleted", "\xee\xe0\xee\xe0\xee\xe0", "髙髙", "\xee\xe0\xee\xe0"},
        {"unassigned pair kept",
         "\x85\x40"
         "A",
         kFffd + "B",
         "\x85\x40"
         "B"},
        {"user-defined kept", "\xf0\x40=", "\uE000!", "\xf0\x40!"},
        {"all replaced", "abc", "xyz", "xyz"},
        {"pasted, no original", "", "髙\uE001", "\xfb\xfc\xf0\x41"},
        {"lone lead kept before a non-trail byte", "\x82 ", kFffd + " X", "\x82 X"},
        {"lone lead at the end kept", "a\x82", "b" + kFffd, "b\x82"},
    };
    for (const Case& c : cases) {
        std::string got;
        EXPECT_NO_THROW(got = Utf8ToCp932Edited(c.edited, c.original)) << c.what;
        EXPECT_EQ(Hex(got), Hex(c.want)) << c.what;
    }
}

TEST(Cp932Convert, EditedTextThatCannotBeSavedAsShownRaises) {
    struct Case {
        const char* what;
        std::string original, edited;
    } cases[] = {
        {"U+FFFD typed", "A", kFffd},
        {"U+FFFD moved away from its bytes",
         "\x85\x40"
         "AB",
         "AB" + kFffd},
        {"no CP932 form", "A", "é"},
        {"malformed UTF-8", "A", "\xff"},
        // 82 20 41 shows U+FFFD, space, A; without the space 82 41 would be one code.
        {"lone lead would take a kept byte", "\x82 A", kFffd + "A"},
        {"lone lead would take a typed byte", "\x82 ", kFffd + "B"},
        {"lone lead would take a kept lead byte", "\x82 \x82\xa0", kFffd + "あ"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(Utf8ToCp932Edited(c.edited, c.original), sjis::EConvertError) << c.what;
}

TEST(Cp932Convert, AnyBytesShowAsUtf8AndComeBackUnedited) {
    std::mt19937 rng(7);
    std::string into;
    for (int n = 0; n < 5000; ++n) {
        std::string s(rng() % 24, '\0');
        // Lead and trail bytes often, so pairs of every kind turn up.
        for (char& c : s) c = static_cast<char>(rng() % 3 ? 0x80 + rng() % 0x80 : rng());
        const std::string shown = Cp932ToUtf8(s);
        CodePoints(shown);
        ASSERT_EQ(Hex(Utf8ToCp932Edited(shown, s)), Hex(s));
        sjis::Cp932ToUtf8(s, into);
        ASSERT_EQ(into, shown) << Hex(s);
    }
}

TEST(Cp932Convert, CharacterWithoutCp932FormRaises) {
    try {
        Utf8ToCp932("ok \U0001F600");
        FAIL() << "no error";
    } catch (const sjis::EConvertError& e) {
        EXPECT_EQ(Cp932ToUtf8(e.Message()), "文字 U+1F600 は Shift-JIS で表せません");
    }
    try {
        Utf8ToCp932Edited("x" + kFffd, "x");
        FAIL() << "no error";
    } catch (const sjis::EConvertError& e) {
        EXPECT_EQ(Cp932ToUtf8(e.Message()), "文字 U+FFFD は Shift-JIS で表せません");
    }
    EXPECT_THROW(Utf8ToCp932(kFffd), sjis::EConvertError);
    EXPECT_THROW(Utf8ToCp932("\uF782"), sjis::EConvertError);        // no byte escapes
    EXPECT_THROW(Utf8ToCp932("\xff"), sjis::EConvertError);          // not UTF-8
    EXPECT_THROW(Utf8ToCp932("\xe3\x81"), sjis::EConvertError);      // cut short
    EXPECT_THROW(Utf8ToCp932("\xed\xa0\x80"), sjis::EConvertError);  // a surrogate
}
