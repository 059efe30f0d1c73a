// TAWKStr: matching, the choice of matcher, the cache and what a failed set leaves in force.
#include <gtest/gtest.h>

#include "regex/awkstr.h"
#include "regex_test_util.h"

namespace {

const char* const kDefaultQuote = "^[ 　]*[>|＞｜》〉≫].*$";

// "START LENGTH" of the first match, with both the table and the list walk (which must agree).
std::string Find(TAWKStr& awk, const std::string& text) {
    int32_t start, length, s2, l2;
    const int32_t r = awk.Match(text, start, length);
    awk.MatchByLists(text, s2, l2);
    EXPECT_EQ(r, start);
    EXPECT_EQ(start, s2) << "table and lists disagree";
    EXPECT_EQ(length, l2) << "table and lists disagree";
    return std::to_string(start) + " " + std::to_string(length);
}

struct Case {
    std::string pattern, text, expected;
};

void RunCases(const std::vector<Case>& cases, TMatchCORE_LineSeparator sep = mcls_CRLF) {
    TAWKStr awk;
    awk.SetLineSeparator(sep);
    for (const Case& c : cases) {
        awk.SetRegExp(c.pattern);
        EXPECT_EQ(Find(awk, c.text), c.expected)
            << "pattern [" << c.pattern << "] text [" << c.text << "]";
    }
}

TEST(Match, DefaultQuotePattern) {
    const std::string q = S(kDefaultQuote);
    RunCases({
        {q, "> abc", "1 5"},
        {q, S("　　＞引用"), "1 10"},
        {q, " |x", "1 3"},
        {q, S("≫"), "1 2"},
        {q, S(">> 漢字"), "1 7"},
        {q, S("》〉"), "1 4"},
        {q, "abc > def", "0 0"},
        {q, "", "0 0"},
        {q, "   ", "0 0"},
        {q, "\t> tab is no blank", "0 0"},
        {q, "> line\r", "1 6"},     // '$' stops before the CR
        {q, "x\n> second", "3 8"},  // '^' also holds after an LF
    });
}

TEST(Match, LeftmostLongest) {
    RunCases({
        {"abc", "xxabcabc", "3 3"},
        {"a*", "bbb", "1 0"},
        {"b*", "abbb", "1 0"},
        {"a|ab", "abc", "1 2"},
        {"(a|ab)(c|bcd)", "abcd", "1 4"},
        {"x+", "aaxxxb", "3 3"},
        {"", "abc", "1 0"},
        {"", "", "1 0"},
        {"a?", "", "1 0"},
        {"a", "", "0 0"},
        {".", "\r\n", "0 0"},
        {"[^a]", "a\rb", "3 1"},
        {S("[ぁ-ん]+"), S("カナひらがなカナ"), "5 8"},
    });
}

TEST(Match, Anchors) {
    RunCases({
        {"^b", "ab", "0 0"},
        {"^b", "a\nb", "3 1"},
        {"^b", "a\rb", "0 0"},
        {"a$", "a\r\nb", "1 1"},
        {"a$", "ba", "2 1"},
        {"$", "abc", "4 0"},
        {"$", "", "1 0"},
        {"^", "abc", "1 0"},
        {"^$", "", "1 0"},
        {"^$", "x", "0 0"},
        {"^a|b", "cb", "2 1"},
        {"a^b", "a^b", "1 3"},
        {"a$b", "a$b", "1 3"},
        {"x?^a", "^a", "1 2"},
        {"(^a)*b", "^a^ab", "1 5"},
        // An LF that is the second byte of a pair is no line end.
        {"^b", "\x82\nb", "0 0"},
        {"^b", "\x82\x82\nb", "4 1"},
        {"^b", "a\x82\x82\x82\nb", "0 0"},
    });
    RunCases({{"a$", "a\r\nb", "0 0"}, {"a$", "a\nb", "1 1"}, {"^b", "a\nb", "3 1"}}, mcls_LF);
}

TEST(Match, DoubleByteCharactersAreNeverSplit) {
    RunCases({
        {"\\x82", S("あ"), "0 0"},
        {"\\xa0", S("あ"), "0 0"},  // the second byte of あ is 0xA0
        {"\\xa0", S("あ") + "\xa0", "3 1"},
        {"\\x5c", S("表"), "0 0"},  // 0x5C as a second byte is no backslash
        {"\\\\", S("表\\"), "3 1"},
        {S("表"), S("表表"), "1 2"},
        {".", S("あ"), "1 2"},
        {"\\x8200", "a\x82", "2 1"},  // a lead byte at the very end is a character
        {".$", "a\x82", "2 1"},
        {"\\x82", "a\x82", "0 0"},
    });
}

TEST(Match, NulEndsTheTextAndReservedCodesMatchNothing) {
    using namespace std::string_literals;
    RunCases({
        {"b", "a\0b"s, "0 0"},
        {"$", "ab\0cd"s, "3 0"},
        {".*", "ab\0cd"s, "1 2"},
        {".$", "a\x82\0b"s, "2 1"},
        {"\\0", "a\0b"s, "0 0"},
        {"a\\0*", "a"s, "1 1"},
        {"\\xfffda", "a", "0 0"},
        {"\\xfffe", "", "0 0"},
        {"\\xffff|b", "ab", "2 1"},
        {"[\\0-a]+", "a`b", "1 2"},
    });
}

TEST(Match, FailedSetLeavesEmptyPatternAndMatcher) {
    TAWKStr awk;
    awk.SetRegExp("^a");
    EXPECT_EQ(awk.Matcher(), TAWKStr::TMatcher::Anchored);
    EXPECT_EQ(ErrorOf([&] { awk.SetRegExp("("); }), "右(閉じ)括弧が必要です@2");
    EXPECT_EQ(awk.RegExp(), "");
    EXPECT_EQ(awk.CacheIndex(), 0);
    EXPECT_EQ(awk.Matcher(), TAWKStr::TMatcher::Anchored);  // left as it was
    EXPECT_EQ(Find(awk, "abc"), "1 0");
    EXPECT_EQ(Find(awk, ""), "1 0");
    for (const std::string& entry : {std::string("^a")}) {
        bool present = false;
        for (size_t i = 0; i < awk.CacheCount(); ++i) present = present || awk.CacheKey(i) == entry;
        EXPECT_TRUE(present);
    }
    EXPECT_EQ(awk.CacheCount(), 2u);  // the failed pattern's entry was removed

    TAWKStr fresh;
    EXPECT_EQ(fresh.Matcher(), TAWKStr::TMatcher::Plain);
    EXPECT_EQ(Find(fresh, "abc"), "1 0");
    fresh.SetRegExp("a$");
    EXPECT_EQ(fresh.Matcher(), TAWKStr::TMatcher::Anchored);
    fresh.SetRegExp("abc");
    EXPECT_EQ(fresh.Matcher(), TAWKStr::TMatcher::Plain);
}

TEST(Match, CacheOrderHitsAndEviction) {
    TAWKStr awk;
    const int base = awk.CompileCount();
    awk.SetRegExp("first");
    awk.SetRegExp("second");
    awk.SetRegExp("first");
    EXPECT_EQ(awk.CompileCount(), base + 2);  // the third setting was a hit
    EXPECT_EQ(awk.CacheKey(awk.CacheIndex()), "first");
    EXPECT_EQ(awk.CacheIndex(), 2);  // hits do not move an entry
    EXPECT_EQ(awk.RegExp(), "first");

    for (int i = 0; i < 27; ++i) awk.SetRegExp("p" + std::to_string(i));
    EXPECT_EQ(awk.CacheCount(), 30u);
    EXPECT_EQ(awk.CacheKey(0), "");
    EXPECT_EQ(awk.CacheKey(29), "first");  // the oldest user pattern is last
    awk.SetRegExp("one more");
    EXPECT_EQ(awk.CacheCount(), 30u);
    EXPECT_EQ(awk.CacheKey(1), "one more");
    EXPECT_EQ(awk.CacheKey(29), "second");  // "first" left
    EXPECT_EQ(awk.CacheKey(0), "");
    awk.SetRegExp("");
    EXPECT_EQ(awk.CacheIndex(), 0);
    const int before = awk.CompileCount();
    awk.SetRegExp("first");  // evicted: compiled again
    EXPECT_EQ(awk.CompileCount(), before + 1);
}

// An alternation of n two-character words: n + 2 states and n + 1 classes, a table of about
// 4 n² bytes (n = 1,000: 4 MB; n = 3,000: 36 MB).
std::string BigAutomaton(int n) {
    std::string pattern;
    char buf[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%s\\x%04x\\x%04x", i ? "|" : "", 0x8140 + i, 0x8140 + i);
        pattern += buf;
    }
    return pattern;
}

// The cache is bounded by the bytes of its automata too: older entries leave, oldest first, the
// pattern in force stays whatever its size, and what is left still matches.
TEST(Match, CacheStaysWithinItsBytes) {
    TAWKStr awk;
    std::vector<std::string> patterns;
    for (int i = 0; i < 12; ++i) {
        patterns.push_back(BigAutomaton(1000 + i) + "|first" + std::to_string(i));
        awk.SetRegExp(patterns.back());
        EXPECT_LE(awk.CacheBytes(), TAWKStr::FCacheBytes);
        EXPECT_EQ(awk.CacheKey(1), patterns.back());
        EXPECT_EQ(awk.CacheKey(0), "");
    }
    // About 4 MB each: the cache holds several, not all twelve.
    EXPECT_GT(awk.CacheCount(), 3u);
    EXPECT_LT(awk.CacheCount(), 13u);
    const std::string oldestKept = awk.CacheKey(awk.CacheCount() - 1);
    EXPECT_NE(oldestKept, patterns.front());
    EXPECT_EQ(awk.CacheKey(2), patterns[10]);  // newest first

    // One automaton bigger than the whole budget is kept alone while in force...
    const std::string huge = BigAutomaton(3000);
    awk.SetRegExp(huge);
    EXPECT_EQ(awk.CacheCount(), 2u);
    EXPECT_GT(awk.CacheBytes(), TAWKStr::FCacheBytes);
    EXPECT_EQ(awk.Match("x\x81\x40\x81\x40y"), 2);
    // ...and leaves as soon as another is in force.
    awk.SetRegExp("abc");
    EXPECT_EQ(awk.CacheCount(), 2u);
    EXPECT_LE(awk.CacheBytes(), TAWKStr::FCacheBytes);
    EXPECT_EQ(awk.Match("xxabc"), 3);
}

TEST(Match, DictionarySwitchRecompilesCurrentPattern) {
    TAWKStr awk;
    awk.SetRegExp("ab");
    EXPECT_EQ(Find(awk, S("ＡＢ")), "0 0");
    awk.SetUseFuzzyCharDic(true);
    EXPECT_TRUE(awk.UseFuzzyCharDic());
    EXPECT_EQ(awk.RegExp(), "ab");
    EXPECT_EQ(awk.CacheKey(awk.CacheIndex()), S("(Ａ|ａ|A|a)(Ｂ|ｂ|B|b)"));
    EXPECT_EQ(Find(awk, S("xＡb")), "2 3");
    awk.SetUseFuzzyCharDic(false);
    EXPECT_EQ(Find(awk, S("ＡＢ")), "0 0");

    // A scanner error in the dictionary pass leaves the previous pattern in force.
    awk.SetUseFuzzyCharDic(true);
    const int32_t index = awk.CacheIndex();
    EXPECT_EQ(ErrorOf([&] { awk.SetRegExp("[a"); }), "右ブラケット\"]\"が必要です@3");
    EXPECT_EQ(awk.RegExp(), "ab");
    EXPECT_EQ(awk.CacheIndex(), index);
}

TEST(Match, TooComplexPatternIsRefusedLikeAnyMalformedOne) {
    TAWKStr awk;
    awk.SetRegExp("ok");
    std::string pattern = "(a|b)*a";
    for (int i = 0; i < 20; ++i) pattern += "(a|b)";
    EXPECT_EQ(ErrorOf([&] { awk.SetRegExp(pattern); }).substr(0, 33), "正規表現が複雑すぎます");
    EXPECT_EQ(awk.RegExp(), "");
    EXPECT_EQ(awk.CacheIndex(), 0);
}

// The first bytes with which a line fails a pattern that starts only at line heads: every byte
// but those listed (in hex), or "none" when the automaton offers no such table.
TEST(LineRejects, BytesWithWhichALineFailsAtOnce) {
    struct Case {
        std::string pattern, kept;
    };
    const Case cases[] = {
        // NUL, LF and CR always take the search; 0x81 leads 　＞｜》〉≫.
        {S("^[ 　]*[>|＞｜》〉≫].*$"), "00 0a 0d 20 3e 7c 81"},
        {"^a|^b", "00 0a 0d 61 62"},
        {"^$", "00 0a 0d"},  // only the empty line matches
        {S("^あ"), "00 0a 0d 82"},
        {"^.*", "none"},     // the head state accepts: every line matches
        {"^a.*|$", "none"},  // '$' matches at the start of any text
        {"a", "none"},       // not anchored: any position may start a match
    };
    for (const Case& c : cases) {
        TAWKStr awk;
        awk.SetRegExp(c.pattern);
        const bool* rejects = awk.CurrentDFA().LineRejects();
        std::string kept;
        for (int b = 0; rejects != nullptr && b < 256; ++b) {
            if (rejects[b]) continue;
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", b);
            kept += (kept.empty() ? "" : " ") + std::string(hex);
        }
        EXPECT_EQ(rejects == nullptr ? "none" : kept, c.kept) << c.pattern;
    }
}

// After a lead byte the first byte lets pass, the second: of the default pattern's lines that
// begin with 0x81, those whose first character is not 　＞｜》〉≫ fail at once.
TEST(LineRejects, SecondBytesAfterALeadByte) {
    TAWKStr awk;
    awk.SetRegExp(S("^[ 　]*[>|＞｜》〉≫].*$"));
    const TRE_DFA& dfa = awk.CurrentDFA();
    std::string kept;
    for (int t = 1; t < 256; ++t) {
        if (dfa.LinePairRejects(0x81, static_cast<unsigned char>(t))) continue;
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", t);
        kept += (kept.empty() ? "" : " ") + std::string(hex);
    }
    // 　 40, ｜ 62, 〉 72, 》 74, ＞ 84, ≫ e2.
    EXPECT_EQ(kept, "40 62 72 74 84 e2");
    for (const std::string& line : {S("「引用」"), S("？")})
        EXPECT_TRUE(LineRejected(dfa, true, line)) << line;
    for (const std::string& line : {S("　＞引用"), S("≫1"), std::string("\x81")})
        EXPECT_FALSE(LineRejected(dfa, true, line)) << line;
}

}  // namespace
