// Required literals of patterns: what is read from a pattern's text, and that every match the
// automaton finds holds one of them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/awkstr.h"
#include "regex/required_literals.h"
#include "sjis/convert.h"

namespace {

using Lits = std::vector<std::string>;

std::string J(std::string_view utf8) {
    return sjis::Cp932(utf8);
}

TEST(RequiredLiterals, ReadFromThePatternsText) {
    const std::pair<const char*, Lits> cases[] = {
        {"オフ会", {"オフ会"}},
        {"^オフ会$", {"オフ会"}},
        {"オフ会.*写真", {"オフ会"}},
        {"オフ会?", {"オフ"}},
        {"オフ会*", {"オフ"}},
        {"オフ会+", {"オフ会"}},
        {"オフ会|モデム", {"オフ会", "モデム"}},
        {"オフ会[^x]|^モデム", {"オフ会", "モデム"}},
        {"a(b|c)d|e", {"a", "e"}},
        {"表示", {"表示"}},  // 表 ends in the byte of a backslash, 示 in that of '|'
        // Nothing to be told.
        {"", {}},
        {"?", {}},
        {"a|", {}},
        {"(オフ会)", {}},
        {"[ab]c", {}},
        {".オフ会", {}},
        {"\\x41", {}},
        {"a*", {}},
        {"a|(b", {}},
        {"[]|]a", {}},
    };
    for (const auto& [pattern, want] : cases) {
        Lits cp932;
        for (const std::string& w : want) cp932.push_back(J(w));
        EXPECT_EQ(RequiredLiterals(J(pattern)), cp932) << pattern;
    }
}

// Random patterns over a few characters, metacharacters among them, and random lines: wherever
// the automaton finds a match, the line holds one of the pattern's literals.
TEST(RequiredLiterals, EveryMatchHoldsOne) {
    const std::vector<std::string> atoms = {"a",    "b",    J("あ"), J("表"), J("ソ"), ".",
                                            "[ab]", "[^a]", "*",     "+",     "?",     "|",
                                            "(",    ")",    "^",     "$",     "\\x61", J("ア")};
    const std::vector<std::string> textAtoms = {"a",     "b", J("あ"), J("表"), J("ソ"),
                                                J("ア"), "|", "\\",    "c"};
    std::mt19937 rng(24);
    int checked = 0, prefiltered = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string pattern;
        const int n = 1 + static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i) pattern += atoms[rng() % atoms.size()];
        TAWKStr awk;
        try {
            awk.SetRegExp(pattern);
        } catch (const ERegExpParser&) {
            continue;
        }
        const Lits lits = RequiredLiterals(pattern);
        if (!lits.empty()) ++prefiltered;
        for (int k = 0; k < 20; ++k) {
            std::string line;
            const int m = static_cast<int>(rng() % 9);
            for (int i = 0; i < m; ++i) line += textAtoms[rng() % textAtoms.size()];
            if (awk.Match(line) == 0 || lits.empty()) continue;
            bool holds = false;
            for (const std::string& lit : lits)
                holds = holds || line.find(lit) != std::string::npos;
            EXPECT_TRUE(holds) << "pattern '" << sjis::Cp932ToUtf8(pattern) << "' line '"
                               << sjis::Cp932ToUtf8(line) << "'";
            ++checked;
        }
    }
    EXPECT_GT(prefiltered, 300);
    EXPECT_GT(checked, 1000);
}

}  // namespace
