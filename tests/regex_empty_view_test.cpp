// Texts that are empty views without any data (a default std::string_view): the matchers must
// treat them as the empty text and never hand their null pointer to the C library. Found by
// fuzzing ("$$" and "a*\xd6\xffa" on such a text); the inputs are also kept in
// fuzz/regressions/.
#include <gtest/gtest.h>

#include <string>

#include "regex/awkstr.h"

namespace {

TEST(EmptyView, MatchesLikeTheEmptyText) {
    struct Case {
        const char* pattern;
        const char* expected;  // "START LENGTH" on the empty text
    };
    const Case cases[] = {
        {"", "1 0"},   {"a", "0 0"}, {"$", "1 0"},  {"$$", "0 0"},
        {"^a", "0 0"}, {"^", "1 0"}, {"a*", "1 0"}, {"^$", "1 0"},
    };
    TAWKStr awk;
    for (const Case& c : cases) {
        awk.SetRegExp(c.pattern);
        for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
            awk.SetLineSeparator(sep);
            int32_t s, l;
            awk.Match(std::string_view(), s, l);
            EXPECT_EQ(std::to_string(s) + " " + std::to_string(l), c.expected)
                << "pattern [" << c.pattern << "]";
            awk.MatchByLists(std::string_view(), s, l);
            EXPECT_EQ(std::to_string(s) + " " + std::to_string(l), c.expected)
                << "lists, pattern [" << c.pattern << "]";
            awk.Match(std::string(), s, l);
            EXPECT_EQ(std::to_string(s) + " " + std::to_string(l), c.expected)
                << "empty string, pattern [" << c.pattern << "]";
        }
    }
}

}  // namespace
