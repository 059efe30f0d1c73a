// Long lines on which a failing search restarts at every position: the table-driven matcher
// then remembers where runs found nothing and stops later runs there. Its answers must stay
// those of the walk of the transition lists, which restarts naively; the texts are long enough
// (4,000 bytes) for the remembering to start.
#include <gtest/gtest.h>

#include <string>

#include "regex/awkstr.h"
#include "regex_test_util.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(LongLine, RememberingMatcherAgreesWithTheListWalk) {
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
        int32_t s1, l1, s2, l2;
        awk.Match(c.text, s1, l1);
        awk.MatchByLists(c.text, s2, l2);
        EXPECT_EQ(std::to_string(s1) + " " + std::to_string(l1), c.expected) << c.pattern;
        EXPECT_EQ(s1, s2) << c.pattern;
        EXPECT_EQ(l1, l2) << c.pattern;
    }
}

}  // namespace
