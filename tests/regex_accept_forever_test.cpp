// Accept-forever states: which states of an automaton are, with which guard, and that a search
// stopping in them answers exactly as the list walk (which never stops early) and the search that
// follows every run at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/awkstr.h"
#include "regex_test_util.h"

namespace {

// What the automaton's states offer a search of the given kind: "none" when no state is
// accept-forever, "free" when one is on every text, else the bytes of the smallest guard, in hex.
std::string Forever(const TRE_DFA& dfa, bool anchored) {
    const uint8_t flag = anchored ? TRE_DFA::kForeverAnchored : TRE_DFA::kForeverPlain;
    std::string best = "none";
    size_t bestSize = SIZE_MAX;
    for (int32_t s = 0; s < static_cast<int32_t>(dfa.States.size()); ++s) {
        if (!(dfa.Flags(s) & flag)) continue;
        const uint8_t* guard = dfa.ForeverGuard(s, anchored);
        if (guard == nullptr) return "free";
        std::string bytes;
        size_t n = 0;
        for (int b = 0; b < 256; ++b) {
            if (!guard[b]) continue;
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", b);
            bytes += (n++ ? " " : "") + std::string(hex);
        }
        if (n < bestSize) {
            bestSize = n;
            best = bytes;
        }
    }
    return best;
}

struct Case {
    std::string pattern;
    std::string plain, anchored;  // Forever() in a plain and in an anchored search
};

const std::vector<Case>& Cases() {
    // '.' stops at LF and CR and leaves out the codes above 0xFCFC (0xFC with 0xFD-0xFF).
    static const std::string dot = "0a 0d fd fe ff";
    static const std::vector<Case> cases = {
        {"abc", "none", "none"},    // the accepting state has no move
        {"", "none", "none"},       // accepts, but any character ends the run
        {"a.*", dot, dot},          //
        {"^x.*$", "none", dot},     // before '$' only a search that tries it stops
        {"a$", "none", "none"},     // every character would end the run
        {"a|b.*", dot, dot},        // one alternative goes on forever
        {"a|bc", "none", "none"},   //
        {"(ab)*", "none", "none"},  // an a leaves the accepting states
        {"a[\\x01-\\xfcff]*", "free", "free"},
        {"a[\\x01-\\x7f]*", "none", "none"},  // no: 0x80 and up leave
        {S("^[ 　]*[>|＞｜》〉≫].*$"), "none", dot},
    };
    return cases;
}

TEST(AcceptForever, StatesAndGuardsOfTheAutomaton) {
    TAWKStr awk;
    for (const Case& c : Cases()) {
        awk.SetRegExp(c.pattern);
        EXPECT_EQ(Forever(awk.CurrentDFA(), false), c.plain) << c.pattern;
        EXPECT_EQ(Forever(awk.CurrentDFA(), true), c.anchored) << c.pattern;
    }
}

// Texts that reach those states and then meet a guard byte or not: at the end, in the middle, as
// the second byte of a pair (which only looks like one), a separator of either kind, a lone lead
// byte at the end, a NUL that ends the text early, and a line long enough for the search to
// follow every run at once.
std::vector<std::string> Texts() {
    std::vector<std::string> texts = {
        "",
        "a",
        "abc",
        "xabc",
        "zzabcz",
        "x",
        "x\n",
        "x\r",
        "xa\ny",
        "xa\rb",
        "a\xfc\xfd",
        "ab\xfc\xfdz",
        "a\x81\xfd",
        "a\x81\x0a",
        "a\xfc",
        "ab\0\n",
        "bab",
        "ababx",
        "  >quoted",
        "> a\n> b",
        "\xfc\xfc",
        "b\xff",
        "a\x7f\x80",
        "\n>x",
        S("　＞引用"),
        S("＞引用\r"),
        S("本文 > 引用"),
        S("≫"),
    };
    std::string lng(600, 'a');
    lng += '\n';
    texts.push_back(lng);
    texts.push_back(">" + std::string(700, 'b') + "\xfc\xfe");
    texts.push_back(std::string(500, 'x') + "a" + std::string(500, '.'));
    return texts;
}

TEST(AcceptForever, SearchesThatStopAnswerAsThoseThatWalkOn) {
    TAWKStr awk;
    for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
        awk.SetLineSeparator(sep);
        for (const Case& c : Cases()) {
            awk.SetRegExp(c.pattern);
            for (const std::string& text : Texts()) {
                int32_t s1, l1, s2, l2, s3, l3;
                const int32_t r1 = awk.Match(text, s1, l1);
                awk.MatchByLists(text, s2, l2);
                awk.MatchAllRuns(text, s3, l3);
                const std::string where =
                    "pattern [" + c.pattern + "] text [" + text + "] sep " + std::to_string(sep);
                EXPECT_EQ(r1, s1) << where;
                EXPECT_EQ(std::to_string(s1) + " " + std::to_string(l1),
                          std::to_string(s2) + " " + std::to_string(l2))
                    << where;
                EXPECT_EQ(std::to_string(s1) + " " + std::to_string(l1),
                          std::to_string(s3) + " " + std::to_string(l3))
                    << where;
            }
        }
    }
}

// Where the guard decides: the same quoted line matches to its end, and stops matching once a
// byte of the guard stands for a character '.' does not take.
TEST(AcceptForever, GuardBytesDecideAsTheyShould) {
    TAWKStr awk;
    awk.SetRegExp(S("^[ 　]*[>|＞｜》〉≫].*$"));
    const struct {
        std::string text;
        std::string expected;  // "START LENGTH"
    } cases[] = {
        {"> abc", "1 5"},
        {"> a\xfc\xfd", "0 0"},              // 0xFCFD is no character of '.'
        {"> a\x81\xfd", "1 5"},              // 0xFD as a second byte: only looks like the guard
        {"> a\rb", "1 3"},                   // '$' before the separator
        {"> a\nb", "0 0"},                   // LF is not the separator, and b starts no quote
        {"> a\n> b", "5 3"},                 // the next line head
        {"> a\xfc", "1 4"},                  // a lone lead byte at the end is a character of '.'
        {std::string("> a\0\n", 5), "1 3"},  // NUL ends the text
    };
    for (const auto& c : cases) {
        int32_t start, length;
        awk.Match(c.text, start, length);
        EXPECT_EQ(std::to_string(start) + " " + std::to_string(length), c.expected) << c.text;
    }
}

}  // namespace
