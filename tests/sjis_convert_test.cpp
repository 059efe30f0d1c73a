// CP932 <-> UTF-8 at the edges: exact for real text, lossless for any bytes, clear errors.
#include <gtest/gtest.h>

#include <random>

#include "sjis/convert.h"

using sjis::Cp932ToUtf8;
using sjis::Utf8ToCp932;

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
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    }
}

TEST(Cp932Convert, UnconvertibleBytesRoundTripThroughEscapes) {
    // A lone lead byte at the end, undefined single bytes, an undefined pair, a lead byte before
    // a byte that cannot be a second byte, and a code that shares its Unicode form with another.
    const std::string raw[] = {"a\x82", "\x80\xa0\xfd\xfe\xff", "\x85\x40", "\x82\x0a" "b",
                               "\x87\x90", std::string("x\0y", 3)};
    for (const std::string& s : raw) {
        const std::string utf8 = Cp932ToUtf8(s);
        EXPECT_EQ(Utf8ToCp932(utf8), s);
    }
    EXPECT_EQ(Cp932ToUtf8("\x80"), "\uF780");
    EXPECT_EQ(Cp932ToUtf8("a\x82"), "a\uF782");
}

TEST(Cp932Convert, RandomBytesRoundTrip) {
    std::mt19937 rng(7);
    for (int n = 0; n < 2000; ++n) {
        std::string s(rng() % 24, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        ASSERT_EQ(Utf8ToCp932(Cp932ToUtf8(s)), s);
    }
}

TEST(Cp932Convert, CharacterWithoutCp932FormRaises) {
    try {
        Utf8ToCp932("ok \U0001F600");
        FAIL() << "no error";
    } catch (const sjis::EConvertError& e) {
        EXPECT_EQ(Cp932ToUtf8(e.Message()), "文字 U+1F600 は Shift-JIS で表せません");
    }
    EXPECT_THROW(Utf8ToCp932("\xff"), sjis::EConvertError);       // not UTF-8
    EXPECT_THROW(Utf8ToCp932("\xe3\x81"), sjis::EConvertError);   // cut short
    EXPECT_THROW(Utf8ToCp932("\xed\xa0\x80"), sjis::EConvertError);  // a surrogate
}
