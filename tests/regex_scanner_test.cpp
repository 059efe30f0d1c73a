// The scanner: tokens, escapes, double-byte characters and its error messages.
#include <gtest/gtest.h>

#include <cstdio>

#include "regex/scanner.h"
#include "regex_test_util.h"

namespace {

// The whole token stream as text: "c41" a character, "r61-7a" a range, or a metacharacter.
std::string Tokens(const std::string& pattern) {
    TREScanner sc(pattern);
    std::string out;
    char buf[32];
    for (int guard = 0; guard < 1000; ++guard) {
        const TREToken k = sc.GetToken();
        if (!out.empty()) out += ' ';
        switch (k) {
            case tk_Char: std::snprintf(buf, sizeof buf, "c%x", sc.Code); out += buf; break;
            case tk_Range: std::snprintf(buf, sizeof buf, "r%x-%x", sc.Code, sc.CodeHigh); out += buf; break;
            case tk_Union: out += '|'; break;
            case tk_LPar: out += '('; break;
            case tk_RPar: out += ')'; break;
            case tk_Star: out += '*'; break;
            case tk_Plus: out += '+'; break;
            case tk_QMark: out += '?'; break;
            case tk_LBra: out += '['; break;
            case tk_NegLBra: out += "[^"; break;
            case tk_RBra: out += ']'; break;
            case tk_Dot: out += '.'; break;
            case tk_LineHead: out += '^'; break;
            case tk_LineTail: out += '$'; break;
            case tk_End: out += "end"; return out;
        }
    }
    return out + " (no end)";
}

TEST(Scanner, TokenStreams) {
    struct Case {
        std::string pattern, tokens;
    } cases[] = {
        {"", "end"},
        {"a|b", "c61 | c62 end"},
        {"(a)*+?.^$", "( c61 ) * + ? . ^ $ end"},
        {"]", "] end"},
        {"[ab]", "[ c61 c62 ] end"},
        {"[^a]", "[^ c61 ] end"},
        {"[a-z0]", "[ r61-7a c30 ] end"},
        {"[a-]", "[ c61 c2d ] end"},
        {"[-a]", "[ c2d c61 ] end"},
        {"[a-a]", "[ r61-61 ] end"},
        {"[\\]a]", "[ c5d c61 ] end"},
        {"[\\]-a]", "[ r5d-61 ] end"},
        {"[^|.[(]", "[^ c7c c2e c5b c28 ] end"},
        {"[^]", "[^ ] end"},  // the parser rejects the empty class
        // Escapes.
        {"\\b\\r\\n\\t", "c8 cd ca c9 end"},
        {"\\.\\*\\[\\\\", "c2e c2a c5b c5c end"},
        {"\\8\\d\\B", "c38 c64 c42 end"},
        {"\\x41424", "c4142 c34 end"},
        {"\\x4g", "c4 c67 end"},
        {"\\x00041", "c4 c31 end"},
        {"\\x41", "c41 end"},
        {"\\101", "c41 end"},
        {"\\0", "c0 end"},
        {"\\1018", "c41 c38 end"},
        {"\\177777", "cffff end"},
        {"\\1777777", "cffff c37 end"},
        {"[\\x41-\\x5a]", "[ r41-5a ] end"},
        // Double-byte characters are one unit; 0x5C as a second byte is no escape.
        {S("表"), "c955c end"},
        {S("表*"), "c955c * end"},
        {S("[表]"), "[ c955c ] end"},
        {S("\\表"), "c955c end"},
        {S("[ぁ-ん]"), "[ r829f-82f1 ] end"},
        {S("[^表]"), "[^ c955c ] end"},
        {S("[表-]"), "[ c955c c2d ] end"},
        // A NUL byte reads as the end of the pattern.
        {std::string("a\0b", 3), "c61 end"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.pattern), c.tokens) << c.pattern;
}

TEST(Scanner, ErrorsAndPositions) {
    struct Case {
        std::string pattern, error;
    } cases[] = {
        {"\x82", "不正な２バイト文字コードです。@1"},
        {"ab\x95", "不正な２バイト文字コードです。@3"},
        {"[\x82", "不正な２バイト文字コードです。@2"},
        {"\\", "\"\\\"の次には文字が必要です。@2"},
        {"ab\\", "\"\\\"の次には文字が必要です。@4"},
        {"[a\\", "\"\\\"の次には文字が必要です。@4"},
        {"\\x", "不正な１６進数コード表記です。@3"},
        {"\\xg", "不正な１６進数コード表記です。@3"},
        {"\\200000", "不正な８進数コード表記です。@8"},
        {"\\777777", "不正な８進数コード表記です。@8"},
        {"[", "右ブラケット\"]\"が必要です@2"},
        {"[^", "右ブラケット\"]\"が必要です@3"},
        {"[abc", "右ブラケット\"]\"が必要です@5"},
        {"[a-", "右ブラケット\"]\"が必要です@4"},
        {"[a", "右ブラケット\"]\"が必要です@3"},
        {"[z-a]", "不正なキャラクタ範囲です@5"},
        {"[b-\\x41]", "不正なキャラクタ範囲です@8"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { Tokens(c.pattern); }), c.error) << c.pattern;
}

TEST(Scanner, UngetCharStepsBackOverWholeCharacters) {
    struct Case {
        std::string source;
        int32_t from, to;
    } cases[] = {
        {"ab", 3, 2},
        {"ab", 2, 1},
        {"ab", 1, 1},
        {S("aあ"), 4, 2},           // back over a pair
        {S("あa"), 4, 3},           // back over a single byte after a pair
        {S("あ"), 3, 1},            // a pair at the very start
        {"\x81\x81\x81\x81", 5, 3},  // lead-valued second bytes pair up from the start
        {"a\x81\x81\x81", 5, 4},     // the odd one out is a single byte
    };
    for (const Case& c : cases) {
        TREScanner sc(c.source);
        sc.Position = c.from;
        sc.UngetChar();
        EXPECT_EQ(sc.Position, c.to) << c.source << " from " << c.from;
    }
}

TEST(Scanner, SetSourceRestartsOutsideAClass) {
    TREScanner sc("[ab");
    EXPECT_EQ(sc.GetToken(), tk_LBra);
    EXPECT_TRUE(sc.InClass);
    sc.SetSource("]");
    EXPECT_FALSE(sc.InClass);
    EXPECT_EQ(sc.Position, 1);
    EXPECT_EQ(sc.GetToken(), tk_RBra);
}

}  // namespace
