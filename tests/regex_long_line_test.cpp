// Long lines on which a failing search restarts at every position: the table-driven matcher then
// follows every run at once instead of one start after another. Its answers must stay those of
// the walk of the transition lists, which restarts naively; the texts are long enough (4,000
// bytes) for the switch to happen. And the patterns that used to cost a long line its length
// squared (a cycle of five states defeated the earlier memo of four) now end.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "regex/awkstr.h"
#include "regex_test_util.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(LongLine, FollowingAllRunsAgreesWithTheListWalk) {
    struct Case {
        std::string pattern, text, expected;
    };
    const std::string a4000 = Repeat("a", 4000);
    const std::string ab2000 = Repeat("ab", 2000);
    const std::string kana = Repeat(S("あい"), 1000);
    const Case cases[] = {
        {"[^x]*x", a4000, "0 0"},
        {"[^x]*x", a4000 + "x", "1 4001"},
        {"a*b", a4000 + "cab", "4002 2"},
        {"(ab)*c", ab2000 + "zababc", "4002 5"},
        {"(aa)*x", a4000 + "x", "1 4001"},
        {"(aa)*x", "b" + a4000 + "ax", "3 4001"},
        {"(aa)*x", a4000 + "ayaaax", "4004 3"},
        {"(a|b)*a(a|b)(a|b)y", ab2000 + "aaby", "1 4004"},
        {"a*$", a4000 + "b", "4002 0"},
        {"a*$", a4000 + "baaa", "4002 3"},
        {"a+$", a4000 + "baa\r\n", "4002 2"},
        // The run from z accepts after "za", then falls into the state of the runs that failed.
        {"za|[az]*b", a4000 + "za" + Repeat("a", 100), "4001 2"},
        {"^b|a+c$", a4000 + "\nb", "4002 1"},
        {"a+c$", a4000 + "c\r\n", "1 4001"},
        {S("(あい)*う"), kana + S("いう"), "4003 2"},
        {S("[^う]*う"), kana, "0 0"},
    };
    TAWKStr awk;
    for (const Case& c : cases) {
        awk.SetRegExp(c.pattern);
        int32_t s1, l1, s2, l2, s3, l3;
        awk.Match(c.text, s1, l1);
        awk.MatchByLists(c.text, s2, l2);
        awk.MatchAllRuns(c.text, s3, l3);
        EXPECT_EQ(std::to_string(s1) + " " + std::to_string(l1), c.expected) << c.pattern;
        EXPECT_EQ(s1, s2) << c.pattern;
        EXPECT_EQ(l1, l2) << c.pattern;
        EXPECT_EQ(s3, s2) << c.pattern;
        EXPECT_EQ(l3, l2) << c.pattern;
    }
}

// Each took minutes on a line the tally keeps whole (256 KiB): every start ran to the line's end
// through a cycle of five states. Now each is a pass or two over the line; the test only asks
// that they end with the right answer (a run that hangs is stopped by the test's time limit).
TEST(LongLine, CyclesOfManyStatesEndOnTheLongestKeptLine) {
    struct Case {
        std::string pattern, text, expected;
    };
    const std::string x = Repeat("x", 256 << 10);
    const std::string kana = Repeat(S("あ"), 64 << 10);
    const Case cases[] = {
        {"(xxxxx)*y", x, "0 0"},
        {"(xxxxx)*y", x + "y",
         std::to_string(x.size() % 5 + 1) + " " + std::to_string(x.size() / 5 * 5 + 1)},
        {"(.....)*Q", kana, "0 0"},
        {"(xxxxx)*$", x + "z", std::to_string(x.size() + 2) + " 0"},
        {"^(xxxxxxx)*y|x", x, "1 1"},
        {S("(あああああ)*[あ]$"), kana + "\r", "1 " + std::to_string(kana.size())},
    };
    TAWKStr awk;
    for (const Case& c : cases) {
        awk.SetRegExp(c.pattern);
        int32_t start, length;
        awk.Match(c.text, start, length);
        EXPECT_EQ(std::to_string(start) + " " + std::to_string(length), c.expected) << c.pattern;
    }
}

// A search given up: the result says so, and a flag never set changes nothing.
TEST(LongLine, ACancelledSearchStopsAndSaysSo) {
    TAWKStr awk;
    awk.SetRegExp("(xxxxx)*y");
    const std::string x = Repeat("x", 256 << 10);
    std::atomic<bool> cancel{true};
    int32_t start = 7, length = 7;
    EXPECT_EQ(awk.Match(x, start, length, &cancel), -1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
    cancel = false;
    EXPECT_EQ(awk.Match(x + "y", start, length, &cancel), static_cast<int32_t>(x.size() % 5 + 1));
    EXPECT_EQ(length, static_cast<int32_t>(x.size() / 5 * 5 + 1));
    // A short search ends before it would look at the flag.
    cancel = true;
    EXPECT_EQ(awk.Match("xxxxxy", start, length, &cancel), 1);
}

}  // namespace
