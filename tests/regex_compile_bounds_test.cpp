// The bounds that keep compiling fast: patterns whose automaton is too big, or too costly to
// build, are refused as too complex; a long list of words is neither.
//
// The first two patterns were found by fuzzing: they took seconds while the DFA's hash of state
// sets sent sets differing only in high NFA states to one bucket. Their inputs are also kept in
// fuzz/regressions/, where the fuzzer's timeout replays them.
#include <gtest/gtest.h>

#include <string>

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

TEST(CompileBounds, CostlyPatternsAreRefusedAsTooComplex) {
    const std::string patterns[] = {
        "[^a-z\x5cn]+.....&...................\xf8[>|\x81[z-L.*\xa4\x84\xb7\xb7\xb7\xb7\xb7\xb7\xb7"
        "\xb7\xb7\xb7\xb7\x81\x81z\xc4\xc4\x04"
        "ab\x1e",
        "     ...........*\xff\xff.....   ................       ",
        ManyGroups(10),
    };
    for (const std::string& pattern : patterns) {
        TAWKStr awk;
        EXPECT_EQ(ErrorOf([&] { awk.SetRegExp(pattern); }),
                  "正規表現が複雑すぎます@" + std::to_string(pattern.size() + 1))
            << pattern;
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
