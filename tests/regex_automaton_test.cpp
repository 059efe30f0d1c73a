// The automata built from patterns: state and transition shapes, anchors, and the bounds.
#include <gtest/gtest.h>

#include <memory>

#include "regex/dfa.h"
#include "regex_test_util.h"

namespace {

// Keeps all three stages of one pattern so a test can look at any of them; unique_ptr keeps each
// stage at a fixed address when Compiled is returned by move.
struct Compiled {
    std::unique_ptr<TREParser> parser;
    std::unique_ptr<TRE_NFA> nfa;
    std::unique_ptr<TRE_DFA> dfa;
};

// Each stage is run before the next is built from it: parser, then NFA, then DFA. The tests below
// find 0xFFFD as the line-head move and 0xFFFE as the line-tail move. A refused pattern throws out
// of here, which ErrorOf catches.
Compiled Compile(const std::string& pattern) {
    Compiled c;
    c.parser = std::make_unique<TREParser>(pattern);
    c.parser->Run();
    c.nfa = std::make_unique<TRE_NFA>(*c.parser, 0xFFFE, 0xFFFD);
    c.nfa->Run();
    c.dfa = std::make_unique<TRE_DFA>(*c.nfa);
    c.dfa->Run();
    return c;
}

// Writes a state's transitions in their order, in hex: a single code as "61", a span as "20-5d",
// joined by spaces, so [a-c]|b gives "61 62 63".
std::string Ranges(const DFAState& s) {
    std::string out;
    char buf[32];
    for (const DFATransition& t : s.Transitions) {
        if (!out.empty()) out += ' ';
        if (t.lo == t.hi)
            std::snprintf(buf, sizeof buf, "%x", t.lo);
        else
            std::snprintf(buf, sizeof buf, "%x-%x", t.lo, t.hi);
        out += buf;
    }
    return out;
}

TEST(Automaton, NfaOfStarAndAnchoredPattern) {
    Compiled star = Compile("a*");
    // 0 ->e 2, 2 ->a 3, 3 ->e 2, 2 ->e 1
    ASSERT_EQ(star.nfa->States.size(), 4u);
    ASSERT_EQ(star.nfa->States[0].size(), 1u);
    EXPECT_TRUE(star.nfa->States[0][0].IsEmpty());
    EXPECT_EQ(star.nfa->States[0][0].target, 2);
    const auto& s2 = star.nfa->States[2];
    ASSERT_EQ(s2.size(), 2u);
    EXPECT_EQ(s2[0].lo, 'a');
    EXPECT_EQ(s2[0].target, 3);
    EXPECT_EQ(s2[1].target, 1);

    Compiled head = Compile("^ab");
    EXPECT_TRUE(head.nfa->HasLineHead);
    ASSERT_EQ(head.nfa->States[0].size(), 1u);
    // With a leading ^, the start's only move is on 0xFFFD, the line-head code.
    EXPECT_EQ(head.nfa->States[0][0].lo, 0xFFFD);
}

TEST(Automaton, DfaShapes) {
    {
        // The empty pattern gives a single state that accepts (0xFFFF) and has no moves.
        Compiled c = Compile("");
        ASSERT_EQ(c.dfa->States.size(), 1u);
        EXPECT_EQ(c.dfa->States[0].Accepting, 0xFFFF);
        EXPECT_TRUE(c.dfa->States[0].Transitions.empty());
    }
    {
        Compiled c = Compile("a*");
        ASSERT_EQ(c.dfa->States.size(), 2u);
        EXPECT_EQ(c.dfa->States[0].Accepting, 0xFFFF);
        EXPECT_EQ(Ranges(c.dfa->States[0]), "61");
        const int32_t next = c.dfa->States[0].Transitions[0].target;
        EXPECT_EQ(c.dfa->States[next].Accepting, 0xFFFF);
        EXPECT_EQ(c.dfa->States[next].Transitions[0].target, next);
    }
    // Equal alternatives merge into one move, while b inside [a-c] cuts the span into three single
    // codes so no two ranges of a state overlap.
    EXPECT_EQ(Ranges(Compile("a|a").dfa->States[0]), "61");
    EXPECT_EQ(Ranges(Compile("[a-c]|b").dfa->States[0]), "61 62 63");
    EXPECT_EQ(Compile("(a*)*").dfa->States.size(), 2u);
    Compiled sorted = Compile("((a|b)*c)+d");
    // Every state's transitions are sorted and disjoint: each lo lies above the previous hi.
    for (const auto& s : sorted.dfa->States) {
        for (size_t i = 1; i < s.Transitions.size(); ++i)
            EXPECT_GT(s.Transitions[i].lo, s.Transitions[i - 1].hi);
    }
}

// An anchor counts only where it can stand at the edge of every match: x?^a has no head because x
// may come first, while ^?a and a|^b have one.
TEST(Automaton, AnchorsOrTheirCharacters) {
    struct Case {
        const char* pattern;
        bool head, tail;
    } cases[] = {
        {"^a", true, false},       {"(^a|^b)c", true, false}, {"^?a", true, false},  {"a|^b", true, false},
        {"a^b", false, false},     {"x?^a", false, false},    {"(^a)*", false, false}, {"a$", false, true},
        {"(a$|b$)", false, true},  {"a$?", false, true},      {"a$b", false, false}, {"a$+", false, false},
        {"(a$)b", false, false},   {"^$", true, true},        {"(^a)+", true, false},
    };
    for (const Case& c : cases) {
        Compiled x = Compile(c.pattern);
        EXPECT_EQ(x.dfa->HasLineHead, c.head) << c.pattern;
        EXPECT_EQ(x.dfa->HasLineTail, c.tail) << c.pattern;
    }
    // A ^ or $ away from the edge is its own character: after a, state 1 moves on 0x5e or 0x24.
    EXPECT_EQ(Ranges(Compile("a^b").dfa->States[1]), "5e");
    EXPECT_EQ(Ranges(Compile("a$b").dfa->States[1]), "24");
}

TEST(Automaton, LiteralAnchorCharacterIsSplitFromRanges) {
    // After x the automaton may move on '^' itself or on any of ' '-'~': the range is cut so
    // that no two ranges of a state overlap (the leaves x and y cut it too).
    Compiled c = Compile("x(^|[ -~])");
    // The span 20-7e is cut at 5e ('^') and at 78 (x), giving five ranges.
    EXPECT_EQ(Ranges(c.dfa->States[1]), "20-5d 5e 5f-77 78 79-7e");
    Compiled d = Compile("x($|[ -~])y");
    // Here the cuts fall at 24 ('$'), 78 (x) and 79 (y).
    EXPECT_EQ(Ranges(d.dfa->States[1]), "20-23 24 25-77 78 79 7a-7e");
}

TEST(Automaton, DefaultQuotePattern) {
    Compiled c = Compile(S("^[ 　]*[>|＞｜》〉≫].*$"));
    const TRE_DFA& dfa = *c.dfa;
    // The default quote pattern builds six states with 63 transitions, and the initial state moves
    // only on the line head.
    ASSERT_EQ(dfa.States.size(), 6u);
    EXPECT_EQ(dfa.TransitionCount(), 63u);
    EXPECT_EQ(Ranges(dfa.States[dfa.InitialState]), "fffd");
    int nine = 0, twentyTwo = 0, accepting = 0;
    for (size_t s = 0; s < dfa.States.size(); ++s) {
        const DFAState& st = dfa.States[s];
        if (st.Transitions.size() == 9) ++nine;
        if (st.Transitions.size() == 22) {
            ++twentyTwo;
            // The states with 22 moves end with the 0xFFFE line-tail move, the highest code, which
            // sorting puts last.
            EXPECT_EQ(st.Transitions.back().lo, 0xFFFE);
        }
        // The pattern's single accepting state has no moves and is reached only on 0xFFFE, so a
        // match ends only at a line tail.
        if (st.Accepting) {
            ++accepting;
            EXPECT_TRUE(st.Transitions.empty());
            for (const DFAState& from : dfa.States) {
                for (const DFATransition& t : from.Transitions) {
                    if (t.target == static_cast<int32_t>(s)) {
                        EXPECT_EQ(t.lo, 0xFFFE);
                    }
                }
            }
        }
    }
    EXPECT_EQ(nine, 2);
    EXPECT_EQ(twentyTwo, 2);
    EXPECT_EQ(accepting, 1);
}

TEST(Automaton, ReservedCodesNeverBecomeTransitions) {
    // \0 is the end of the text, 0xFFFD-0xFFFF the pseudo-characters and the empty marker:
    // written into a pattern they match no character, so they move nowhere.
    for (const char* pattern : {"\\0", "\\xfffd", "\\xfffe", "\\xffff", "\\xfd00"}) {
        // Each of these codes (\xfd00 lies above the top text code fcff) leaves an automaton with
        // no move and no anchor.
        Compiled c = Compile(pattern);
        EXPECT_FALSE(c.dfa->HasLineHead) << pattern;
        EXPECT_FALSE(c.dfa->HasLineTail) << pattern;
        EXPECT_EQ(c.dfa->TransitionCount(), 0u) << pattern;
    }
    // A range reaching past the text's codes is cut to them.
    Compiled c = Compile("[\\0-\\xffff]");
    // The span from \0 to \xffff keeps only 1-fcff: 0 ends the text, and codes above fcff are left
    // out.
    EXPECT_EQ(Ranges(c.dfa->States[0]), "1-fcff");
}

TEST(Automaton, TableAgreesWithListsForEveryCode) {
    for (const char* pattern : {"^[ 　]*[>|＞｜》〉≫].*$", "x(^|[ -~])", "[^a-c]+d|[ぁ-ん]*", "(a|b)*a(a|b)(a|b)"}) {
        Compiled c = Compile(S(pattern));
        const TRE_DFA& dfa = *c.dfa;
        for (int32_t s = 0; s < static_cast<int32_t>(dfa.States.size()); ++s) {
            for (uint32_t code = 0; code <= TRE_NFA::kMaxTextCode; ++code) {
                const uint16_t k = static_cast<uint16_t>(code);
                // The table (Step) must agree with the lists (NextState) for every code up to
                // kMaxTextCode; on code 0, the end of the text, it must give kNone.
                const int32_t byList = code == 0 ? TRE_DFA::kNone : dfa.NextState(s, k);
                ASSERT_EQ(dfa.Step(s, k), byList) << pattern << " state " << s << " code " << code;
            }
            // The line-head and line-tail moves kept on their own agree with the list moves on
            // 0xFFFD and 0xFFFE.
            EXPECT_EQ(dfa.HeadNext(s), dfa.NextState(s, 0xFFFD));
            EXPECT_EQ(dfa.TailNext(s), dfa.NextState(s, 0xFFFE));
        }
    }
}

TEST(Automaton, ExplodingPatternIsRefused) {
    std::string pattern = "(a|b)*a";
    for (int i = 0; i < 20; ++i) pattern += "(a|b)";
    // (a|b)*a plus 20 copies of (a|b) is 7 + 100 = 107 characters, so the error names position
    // 108, one past the end.
    const std::string error = ErrorOf([&] { Compile(pattern); });
    EXPECT_EQ(error, "正規表現が複雑すぎます@" + std::to_string(pattern.size() + 1));
    // Just below the bound it compiles: 2^12 subsets.
    std::string fits = "(a|b)*a";
    for (int i = 0; i < 11; ++i) fits += "(a|b)";
    // With 11 copies, the bound is not reached and ErrorOf reports no error.
    EXPECT_EQ(ErrorOf([&] { Compile(fits); }), "no error");
}

}  // namespace
