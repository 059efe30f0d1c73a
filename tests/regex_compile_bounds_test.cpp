// The bounds that keep compiling fast: patterns whose automaton is too big, or too costly to
// build, are refused as too complex; a long list of words is neither.
//
// The first two patterns were found by fuzzing: they took seconds while the DFA's hash of state
// sets sent sets differing only in high NFA states to one bucket. Their inputs are also kept in
// fuzz/regressions/, where the fuzzer's timeout replays them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "regex/awkstr.h"
#include "regex_test_util.h"

namespace {

// "(a|b|[C])*a" then n times "(a|b|[C])", C being 100 double-byte characters: within the bounds
// on states and transitions, but every state moves on 102 groups.
std::string ManyGroups(int n) {
    std::string cls = "[";
    for (int i = 0; i < 100; ++i) cls += {'\x89', static_cast<char>(0x40 + i)};
    cls += "]";
    const std::string item = "(a|b|" + cls + ")";
    std::string p = item + "*a";
    for (int i = 0; i < n; ++i) p += item;
    return p;
}

// n alternatives of "\0", a code no text has, nested in '+' k times: few states and no
// transitions, but each '+' walks its operand twice, so the builder would walk 2^k * 2n nodes.
std::string ManyPaths(int n, int k) {
    std::string p = "(\\0";
    for (int i = 1; i < n; ++i) p += "|\\0";
    p += ")";
    for (int i = 0; i < k; ++i) p = "(" + p + "+)";
    return p;
}

TEST(CompileBounds, CostlyPatternsAreRefusedAsTooComplex) {
    const std::string patterns[] = {
        "[^a-z\x5cn]+.....&...................\xf8[>|\x81[z-L.*\xa4\x84\xb7\xb7\xb7\xb7\xb7\xb7\xb7"
        "\xb7\xb7\xb7\xb7\x81\x81z\xc4\xc4\x04"
        "ab\x1e",
        "     ...........*\xff\xff.....   ................       ",
        ManyGroups(10),
        ManyPaths(2000, 12),
    };
    for (const std::string& pattern : patterns) {
        TAWKStr awk;
        EXPECT_EQ(ErrorOf([&] { awk.SetRegExp(pattern); }),
                  "正規表現が複雑すぎます@" + std::to_string(pattern.size() + 1))
            << pattern;
    }
}

std::string Repeat(const std::string& item, const std::string& between, int n) {
    std::string p;
    for (int i = 0; i < n; ++i) p += (i ? between : "") + item;
    return p;
}

// The message of what fn raises, without its position (positions are 16-bit and wrap in
// patterns this long).
template <class Fn>
std::string MessageOf(Fn fn) {
    const std::string error = ErrorOf(fn);
    return error.substr(0, error.rfind('@'));
}

TEST(CompileBounds, HugePatternsAreRefusedWithoutExhaustingTheStack) {
    // Each makes a parse tree as deep as the pattern is long.
    const std::string patterns[] = {
        Repeat("a", "|", 100000),
        Repeat("a", "|", 60000),
        "[" + Repeat("a", "", 100000) + "]",
        "[^" + Repeat("a", "", 100000) + "]",
        Repeat("a", "", 100000),
        Repeat("|", "", 100000),
        "(" + Repeat("a", "|", 100000) + ")+",
        Repeat("(", "", 100000) + Repeat(")", "", 100000),
    };
    for (const std::string& pattern : patterns) {
        TAWKStr awk;
        EXPECT_EQ(MessageOf([&] { awk.SetRegExp(pattern); }), "正規表現が複雑すぎます")
            << pattern.substr(0, 20) << "... of " << pattern.size() << " bytes";
        EXPECT_EQ(awk.RegExp(), "");
    }
}

TEST(CompileBounds, DeepTreesWithinTheBoundsCompile) {
    // Trees thousands of nodes deep that the automaton builder walks without recursing: long
    // alternations, a long class, and the range of '.' cut into thousands of pieces.
    std::string kanji;  // 4,512 double-byte characters, leads 0x88-0x9F
    for (int lead = 0x88; lead <= 0x9F; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) kanji += {static_cast<char>(lead), static_cast<char>(trail)};
    const std::string listed = kanji.substr(2 * 1000, 2);
    struct Case {
        std::string pattern;
        std::string text;
        int32_t start;
    } cases[] = {
        {Repeat("a", "|", 45000) + "|b", "xb", 2},
        {Repeat("a", "|", 45000) + "|b", "xc", 0},
        {"[" + Repeat("a", "", 45000) + "b]", "xb", 2},
        {"(" + Repeat("a", "|", 20000) + ")+z", "xaaz", 2},
        {"(" + Repeat("a", "|", 20000) + ")+z", "z", 0},
        {"[" + kanji + "]z|.y", "-" + listed + "z", 2},
        {"[" + kanji + "]z|.y", "-" + listed + "y", 2},
        {"[" + kanji + "]z|.y", "-" + listed + "w", 0},
        {"[^" + kanji + "]x", listed + "x", 0},
        {"[^" + kanji + "]x", S("あ") + "x", 1},
    };
    for (const Case& c : cases) {
        TAWKStr awk;
        ASSERT_EQ(ErrorOf([&] { awk.SetRegExp(c.pattern); }), "no error") << c.pattern.size();
        int32_t start, length;
        EXPECT_EQ(awk.Match(c.text, start, length), c.start)
            << c.pattern.substr(0, 20) << "... on " << c.text;
        EXPECT_EQ(awk.MatchByLists(c.text, start, length), c.start);
    }
}

// n ranges of 0x2001 codes, each starting 7 codes after the one before ("\x1000-\x3000",
// "\x1007-\x3007", ...), as class items or, with between = "]|[", as alternatives. Together they
// cover 0x1000 to 0x2FFF + 7n without a gap; each overlaps the next thousand or so.
std::string OverlappingRanges(int n, const std::string& between = "") {
    std::string p;
    char buf[16];
    for (int i = 0; i < n; ++i) {
        const unsigned lo = 0x1000 + 7 * static_cast<unsigned>(i);
        std::snprintf(buf, sizeof buf, "\\x%04x-\\x%04x", lo, lo + 0x2000);
        p += (i ? between : "") + buf;
    }
    return p;
}

TEST(CompileBounds, ThousandsOfOverlappingRangesOrOfCharactersCompileOrAreRefused) {
    // Splitting such ranges into disjoint pieces once took time cubic in their number (35 s of
    // CPU for 4,000), a QUOTE that froze the window at every start.
    std::string chars = "(";  // 20,000 characters from 0x8140 on
    char buf[16];
    for (unsigned c = 0x8140; c < 0x8140 + 20000; ++c) {
        std::snprintf(buf, sizeof buf, "\\x%04x|", c);
        chars += buf;
    }
    chars.back() = ')';
    // Codes 889F (inside the ranges and the characters), 9D59 and 9D5A (the last code the ranges
    // cover and the first after them), E040 (after the characters).
    const std::string in = S("亜"), last = "\x9d\x59", after = "\x9d\x5a", high = "\xe0\x40";
    struct Case {
        std::string pattern;
        bool refused;
        std::vector<std::pair<std::string, int32_t>> matches;  // text and start
    } cases[] = {
        // Each range is the alternation of thousands of pieces: too big for the automaton.
        {"[" + OverlappingRanges(4000) + "]", true, {}},
        {"[" + OverlappingRanges(4000, "]|[") + "]", true, {}},
        // What is left of '.' is 1-9, 11-12, 14-0xFFF and 0x9D5A-0xFCFC.
        {"[^" + OverlappingRanges(4000) + "]",
         false,
         {{"a", 1}, {in, 0}, {last, 0}, {after, 1}, {in + after, 3}, {in + last + "a", 5}}},
        {chars + "x|.y",
         false,
         {{in + "x", 1}, {in + "y", 1}, {in + "z", 0}, {high + "x", 0}, {"-" + high + "y", 2}}},
    };
    for (const Case& c : cases) {
        TAWKStr awk;
        const std::string error = ErrorOf([&] { awk.SetRegExp(c.pattern); });
        EXPECT_EQ(error, c.refused
                             ? "正規表現が複雑すぎます@" + std::to_string(c.pattern.size() + 1)
                             : "no error")
            << c.pattern.substr(0, 30) << "... of " << c.pattern.size() << " bytes";
        for (const auto& [text, start] : c.matches) {
            int32_t s, length;
            EXPECT_EQ(awk.Match(text, s, length), start)
                << c.pattern.substr(0, 30) << " on " << text;
            EXPECT_EQ(awk.MatchByLists(text, s, length), start);
        }
    }
}

TEST(CompileBounds, LongWordListCompiles) {
    std::string words;
    for (int i = 0; i < 400; ++i)
        words += (i ? "|" : "") + S("名前") + std::to_string(i * 7919 % 100000);
    TAWKStr awk;
    EXPECT_EQ(ErrorOf([&] { awk.SetRegExp(".*(" + words + ")x"); }), "no error");
    int32_t start, length;
    const std::string text = "- " + S("名前") + "7919x";
    EXPECT_EQ(awk.Match(text, start, length), 1);
    EXPECT_EQ(length, static_cast<int32_t>(text.size()));
}

}  // namespace
