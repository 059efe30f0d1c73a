// The quote pattern in force: apply with restore, and the stored pattern at start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/quote_pattern.h"
#include "app/settings.h"
#include "app_test_util.h"

namespace {

using app_test::J;

TEST(QuotePattern, StartsWithTheEmptyPattern) {
    app::TQuotePattern p;
    EXPECT_EQ(p.QuotePattern(), "");
    EXPECT_EQ(p.Matcher().Match("anything"), 1);
}

TEST(QuotePattern, ARejectedPatternLeavesThePreviousOneInForce) {
    app::TQuotePattern p;
    ASSERT_TRUE(p.Apply("^>"));
    EXPECT_EQ(p.QuotePattern(), "^>");
    for (const std::string& bad : std::vector<std::string>{"[", "(", "a)", "*", J("[＞")}) {
        EXPECT_FALSE(p.Apply(bad)) << bad;
        EXPECT_EQ(p.QuotePattern(), "^>");
        EXPECT_EQ(p.Matcher().Match("> quoted"), 1) << "after " << bad;
        EXPECT_EQ(p.Matcher().Match("not > quoted"), 0) << "after " << bad;
    }
    ASSERT_TRUE(p.Apply(J("＞")));
    EXPECT_EQ(p.Matcher().Match(J("a＞b")), 2);
    EXPECT_EQ(p.Matcher().Match("> b"), 0);
}

TEST(QuotePattern, ARejectionRestoresEvenAPatternTheCacheDropped) {
    app::TQuotePattern p;
    ASSERT_TRUE(p.Apply("^keep$"));
    // More than the component's cache holds, so "^keep$" has been pushed out.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(p.Apply("x" + std::to_string(i)));
    ASSERT_TRUE(p.Apply("^keep$"));
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(p.Apply("y" + std::to_string(i)));
    EXPECT_FALSE(p.Apply("["));
    EXPECT_EQ(p.QuotePattern(), "y39");
    EXPECT_EQ(p.Matcher().Match("ay39"), 2);
    EXPECT_EQ(p.Matcher().Match("keep"), 0);
}

TEST(QuotePattern, AFailureBeforeAnyAcceptedPatternKeepsTheEmptyOne) {
    app::TQuotePattern p;
    EXPECT_FALSE(p.Apply("["));
    EXPECT_EQ(p.QuotePattern(), "");
    EXPECT_EQ(p.Matcher().Match("x"), 1);
}

TEST(QuotePattern, LoadPutsTheDefaultInForceForARejectedStoredPattern) {
    app::TQuotePattern ok;
    EXPECT_EQ(ok.Load("^[;#]"), "");
    EXPECT_EQ(ok.QuotePattern(), "^[;#]");
    EXPECT_EQ(ok.Matcher().Match("# c"), 1);

    app::TQuotePattern rejected;
    const std::string message = rejected.Load("a[");
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(rejected.QuotePattern(), app::DefaultQuotePattern());
    EXPECT_EQ(rejected.Matcher().Match(J("　＞ 引用")), 1);
    EXPECT_EQ(rejected.Matcher().Match(J("本文")), 0);
    // The next failed apply goes back to the default, which is now in force.
    EXPECT_FALSE(rejected.Apply("["));
    EXPECT_EQ(rejected.Matcher().Match(J("》x")), 1);
    EXPECT_EQ(rejected.Matcher().Match("x"), 0);
}

TEST(QuotePattern, AStoredPatternTooComplexToBuildGivesWayToTheDefault) {
    // Tens of thousands of alternatives once exhausted the stack at every start; a class of
    // thousands of overlapping ranges took half a minute to split before it was refused.
    std::string alternatives = "a";
    for (int i = 1; i < 100000; ++i) alternatives += "|a";
    std::string ranges = "[";
    char buf[16];
    for (unsigned i = 0; i < 4000; ++i) {
        std::snprintf(buf, sizeof buf, "\\x%04x-\\x%04x", 0x1000 + 7 * i, 0x3000 + 7 * i);
        ranges += buf;
    }
    ranges += "]";
    for (const std::string& huge : {alternatives, ranges}) {
        app::TQuotePattern p;
        EXPECT_EQ(p.Load(huge), J("正規表現が複雑すぎます")) << huge.substr(0, 20);
        EXPECT_EQ(p.QuotePattern(), app::DefaultQuotePattern());
        EXPECT_EQ(p.Matcher().Match(J("＞引用")), 1);
        EXPECT_EQ(p.Matcher().Match("a"), 0);
    }
}

TEST(QuotePattern, TheDefaultPatternMarksItsSevenQuoteSigns) {
    app::TQuotePattern p;
    ASSERT_EQ(p.Load(app::DefaultQuotePattern()), "");
    for (const char* line : {">a", "|a", "＞a", "｜a", "》a", "〉a", "≫a", "  >a", "　　＞a"})
        EXPECT_EQ(p.Matcher().Match(J(line)), 1) << line;
    for (const char* line : {"a>", "\t>a", "<a", "", "＜a"})
        EXPECT_EQ(p.Matcher().Match(J(line)), 0) << line;
}

}  // namespace
