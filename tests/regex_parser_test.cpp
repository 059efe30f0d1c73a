// The parser: its errors, the shape of the tree, and range normalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "regex/parse_tree.h"
#include "regex_test_util.h"

namespace {

using Range = std::pair<unsigned, unsigned>;

// Copies the tree's leaf list in its stored order, so tests can check the order Normalize leaves
// as well as the ranges.
std::vector<Range> LeafList(const TREParseTree& tree) {
    std::vector<Range> out;
    for (const auto& leaf : tree.Leaves) out.emplace_back(leaf->lo, leaf->hi);
    return out;
}

// The ranges a node stands for, following alternations down to the leaves.
void Covered(const TRENode* n, std::set<Range>& out) {
    // Only character and union nodes may appear under a class; any other kind fails the test. A
    // set is used, so repeated ranges and their order do not count.
    if (n->Kind == nk_Char) {
        out.emplace(n->lo, n->hi);
    } else if (n->Kind == nk_Union) {
        Covered(n->Left, out);
        Covered(n->Right, out);
    } else {
        ADD_FAILURE() << "not a class: kind " << int(n->Kind);
    }
}

// An error from Run is not caught here, so a pattern that does not parse fails the calling test.
std::set<Range> RootRanges(const std::string& pattern) {
    TREParser p(pattern);
    p.Run();
    std::set<Range> out;
    Covered(p.Tree.Root, out);
    return out;
}

TEST(Parser, ErrorsAndPositions) {
    const std::string needChar = "普通の文字、または左括弧\"(\"が必要です";
    struct Case {
        std::string pattern, error;
    } cases[] = {
        {"(ab", "右(閉じ)括弧が必要です@4"},
        {"((a)", "右(閉じ)括弧が必要です@5"},
        {"ab)", "正規表現に余分な文字があります@4"},
        {"a)b", "正規表現に余分な文字があります@3"},
        {"*a", needChar + "@2"},
        {"a**", needChar + "@4"},
        {"a+?", needChar + "@4"},
        {"a?*", needChar + "@4"},
        {"a|*", needChar + "@4"},
        {"(*)", needChar + "@3"},
        {"]", needChar + "@2"},
        {"[]", "不正なキャラクタクラス指定です。@3"},
        {"[]a]", "不正なキャラクタクラス指定です。@3"},
        {"[^]", "不正なキャラクタクラス指定です。@4"},
        {"a[b", "右ブラケット\"]\"が必要です@4"},
        {"[z-a]", "不正なキャラクタ範囲です@5"},  // scanner errors pass through
        {std::string(1001, '('), "正規表現が複雑すぎます@1002"},
    };
    // Positions are 1-based and may point just past the end: "(ab" has three bytes and is refused
    // at 4, and 1001 open brackets at 1002.
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { TREParser(c.pattern).Run(); }), c.error) << c.pattern;
    }
    // Empty alternatives and empty groups are accepted, not refused.
    for (const char* ok : {"", "()", "a|", "|a", "a||b", "(|)", "a?", "(a)+", "^", "$", "^$", "[a]*"}) {
        EXPECT_EQ(ErrorOf([&] { TREParser(ok).Run(); }), "no error") << ok;
    }
}

TEST(Parser, TreeShapes) {
    {
        TREParser p("");
        p.Run();
        EXPECT_EQ(p.Tree.Root->Kind, nk_Empty);
        EXPECT_TRUE(p.Tree.Leaves.empty());
    }
    {
        // The star reuses the very node of the first 'a', so the leaf list holds it once.
        TREParser p("a+");  // Concat(a, Star(a)) over one shared leaf
        p.Run();
        const TRENode* r = p.Tree.Root;
        ASSERT_EQ(r->Kind, nk_Concat);
        ASSERT_EQ(r->Right->Kind, nk_Star);
        EXPECT_EQ(r->Left, r->Right->Left);
        EXPECT_EQ(p.Tree.Leaves.size(), 1u);
    }
    {
        // Both sides being the same node shows that a repeated range gets no new leaf.
        TREParser p("a|a");
        p.Run();
        EXPECT_EQ(p.Tree.Root->Left, p.Tree.Root->Right);
        EXPECT_EQ(p.Tree.Leaves.size(), 1u);
    }
    {
        TREParser p("x|y|z");  // left-deep: Union(Union(x, y), z)
        p.Run();
        ASSERT_EQ(p.Tree.Root->Kind, nk_Union);
        EXPECT_EQ(p.Tree.Root->Left->Kind, nk_Union);
        EXPECT_EQ(p.Tree.Root->Right->lo, 'z');
    }
    {
        TREParser p("a?");  // Union(a, Empty)
        p.Run();
        ASSERT_EQ(p.Tree.Root->Kind, nk_Union);
        EXPECT_EQ(p.Tree.Root->Right->Kind, nk_Empty);
    }
}

TEST(Parser, NormalizeKeepsUncutLeavesInOrderThenAddsPiecesInAscendingOrder) {
    // The bounds of m and x cut a-z into a-l, m, n-w, x and y-z. The leaves x and m are cut by no
    // bound, so they keep their places; the new pieces a-l, n-w and y-z follow in ascending order.
    TREParser p("[a-z]x[m]");
    p.Run();
    EXPECT_EQ(LeafList(p.Tree),
              (std::vector<Range>{{'x', 'x'}, {'m', 'm'}, {'a', 'l'}, {'n', 'w'}, {'y', 'z'}}));
    // The class still covers a-z; the other two references still mean x and m.
    const TRENode* cls = p.Tree.Root->Left->Left;
    std::set<Range> covered;
    Covered(cls, covered);
    EXPECT_EQ(covered, (std::set<Range>{{'a', 'l'}, {'m', 'm'}, {'n', 'w'}, {'x', 'x'}, {'y', 'z'}}));
    EXPECT_EQ(p.Tree.Root->Left->Right->lo, 'x');
    EXPECT_EQ(p.Tree.Root->Right->lo, 'm');

    // The bounds a, b, d and one past d split the two ranges into a, b-c and d; the list is sorted
    // because only the pieces are checked here.
    TREParser q("[a-cb-d]");
    q.Run();
    std::vector<Range> leaves = LeafList(q.Tree);
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<Range>{{'a', 'a'}, {'b', 'c'}, {'d', 'd'}}));
}

// The leaves a node stands for, left to right: the order in which the automaton builder meets
// them.
void InOrder(const TRENode* n, std::vector<Range>& out) {
    if (n->Kind == nk_Char) {
        out.emplace_back(n->lo, n->hi);
    } else if (n->Kind == nk_Union) {
        InOrder(n->Left, out);
        InOrder(n->Right, out);
    } else {
        ADD_FAILURE() << "not a class: kind " << int(n->Kind);
    }
}

std::vector<Range> InOrder(const TRENode* n) {
    std::vector<Range> out;
    InOrder(n, out);
    return out;
}

TEST(Parser, NormalizeMakesEveryRangeItsPiecesInAscendingOrder) {
    // Ranges that overlap, nest, touch and repeat, near the bottom of the codes and at the very
    // top (where hi + 1 is past 16 bits). A range's pieces are found here code by code: a new
    // piece starts wherever some range starts or the one before ended.
    std::mt19937 rng(2612);
    for (int round = 0; round < 400; ++round) {
        // Odd rounds work just below 0xFFFF, where one past a range's end no longer fits in 16
        // bits; the unsigned arithmetic here keeps 0x10000 distinct.
        const unsigned base = round % 2 ? 0xFFC0 : 0x20;
        std::vector<Range> ranges(1 + rng() % 12);
        for (Range& r : ranges) {
            // Two ranges in three are at most 5 codes long and the rest at most 39, all starting
            // in a 48-code window, so overlaps are frequent.
            const unsigned length = static_cast<unsigned>(rng() % 3 ? rng() % 6 : rng() % 40);
            r.first = base + static_cast<unsigned>(rng() % 48);
            r.second = std::min(r.first + length, 0xFFFFu);
        }
        TREParseTree tree;
        std::vector<TRENode*> made;
        for (const Range& r : ranges)
            made.push_back(tree.MakeCharRange(static_cast<uint16_t>(r.first),
                                              static_cast<uint16_t>(r.second)));
        // Every first code and every code one past an end starts a piece. For 0x20-0x25 and
        // 0x23-0x28 the starts are 0x20, 0x23, 0x26 and 0x29, which gives 0x20-0x22, 0x23-0x25 and
        // 0x23-0x25, 0x26-0x28.
        std::set<unsigned> starts;
        for (const Range& r : ranges) {
            starts.insert(r.first);
            starts.insert(r.second + 1);
        }
        std::vector<std::vector<Range>> pieces;
        std::set<Range> allPieces;
        for (const Range& r : ranges) {
            std::vector<Range> own;
            unsigned from = r.first;
            for (unsigned c = r.first + 1; c <= r.second; ++c) {
                if (starts.count(c)) {
                    own.emplace_back(from, c - 1);
                    from = c;
                }
            }
            own.emplace_back(from, r.second);
            allPieces.insert(own.begin(), own.end());
            pieces.push_back(own);
        }

        // Normalize runs only once all ranges exist, and the nodes kept in made are checked
        // afterwards, so it must change those nodes in place.
        tree.Normalize();

        for (size_t i = 0; i < ranges.size(); ++i)
            EXPECT_EQ(InOrder(made[i]), pieces[i]) << "round " << round << " range " << i;
        // Leaves no bound cuts keep their order; the other pieces follow in ascending order.
        std::vector<Range> leaves;
        // The expected list first holds the ranges that no bound cuts, in the order they were made
        // and each only once, then every other piece in ascending order, skipping any piece
        // already listed.
        for (size_t i = 0; i < ranges.size(); ++i)
            if (pieces[i].size() == 1 &&
                std::find(leaves.begin(), leaves.end(), ranges[i]) == leaves.end())
                leaves.push_back(ranges[i]);
        for (const Range& piece : allPieces)
            if (std::find(leaves.begin(), leaves.end(), piece) == leaves.end())
                leaves.push_back(piece);
        EXPECT_EQ(LeafList(tree), leaves) << "round " << round;
    }
}

// Once sorted, each leaf must start after the one before ends, so no code belongs to two leaves.
TEST(Parser, LeavesArePairwiseDisjointAfterNormalize) {
    for (const char* pattern : {"[a-m][f-z][c-h]x.", "[\\x01-\\xff][\\x80-\\x9f]a", "[^a-c][b-d]\\x30"}) {
        TREParser p(pattern);
        p.Run();
        auto leaves = LeafList(p.Tree);
        std::sort(leaves.begin(), leaves.end());
        for (size_t i = 1; i < leaves.size(); ++i)
            EXPECT_GT(leaves[i].first, leaves[i - 1].second) << pattern;
    }
}

TEST(Parser, NegatedClasses) {
    // Negation and '.' work within 1 to 0xFCFC, and NUL, LF (10) and CR (13) are always left out;
    // [^あ] also leaves out its code 0x82A0.
    const unsigned top = 0xFCFC;
    struct Case {
        std::string pattern;
        std::set<Range> ranges;
    } cases[] = {
        {"[^a]", {{1, 9}, {11, 12}, {14, 0x60}, {0x62, top}}},
        {"[^\\n]", {{1, 9}, {11, 12}, {14, top}}},
        {".", {{1, 9}, {11, 12}, {14, top}}},
        {"[^\\t]", {{1, 8}, {11, 12}, {14, top}}},
        {"[^\\x0b\\x0c]", {{1, 9}, {14, top}}},
        {"[^a-cb-d]", {{1, 9}, {11, 12}, {14, 0x60}, {0x65, top}}},
        {S("[^あ]"), {{1, 9}, {11, 12}, {14, 0x829F}, {0x82A1, top}}},
    };
    for (const Case& c : cases) EXPECT_EQ(RootRanges(c.pattern), c.ranges) << c.pattern;
}

TEST(Parser, NegatedClassLeavesWhatIsLeftInTheOrderOfTheCuts) {
    // Each listed item, in order, cuts what it overlaps of 11-12, 1-9, 14-0xFCFC; what is left
    // of a cut range goes to the end, its left part first.
    const unsigned top = 0xFCFC;
    struct Case {
        std::string pattern;
        std::vector<Range> ranges;
    } cases[] = {
        {"[^ca]", {{11, 12}, {1, 9}, {0x64, top}, {14, 0x60}, {0x62, 0x62}}},
        {"[^\\x0b]", {{1, 9}, {14, top}, {12, 12}}},
        {"[^a-c\\x05]", {{11, 12}, {14, 0x60}, {0x64, top}, {1, 4}, {6, 9}}},
        {"[^\\x05-\\x20]", {{1, 4}, {0x21, top}}},
    };
    // For [^ca], 'c' cuts 14-top into 14-0x62 and 0x64-top, which go to the end; 'a' then cuts
    // 14-0x62 into 14-0x60 and 0x62, which also go to the end, giving the listed order.
    for (const Case& c : cases) {
        TREParser p(c.pattern);
        p.Run();
        EXPECT_EQ(InOrder(p.Tree.Root), c.ranges) << c.pattern;
    }
}

TEST(Parser, NegatedClassOfEverythingMatchesNothing) {
    // Removing all of 1 to 0xFCFC leaves nothing, and the root is then a nothing node, not an
    // empty union.
    TREParser p("[^\\x01-\\xfcfc]");
    p.Run();
    EXPECT_EQ(p.Tree.Root->Kind, nk_Nothing);
}

}  // namespace

namespace {

TEST(Parser, ToUnionWithoutBothSidesIsAnInternalError) {
    TREParseTree tree;
    TRENode* leaf = tree.MakeCharRange('a', 'c');
    // A null side must raise the general error, not a pattern error: an ERegExpParser fails the
    // test, and only an EVelkError with the expected message passes.
    try {
        tree.ToUnion(leaf, tree.MakeCharRange('a', 'a'), nullptr);
        FAIL() << "no error";
    } catch (const ERegExpParser&) {
        FAIL() << "an internal error is not a pattern error";
    } catch (const EVelkError& e) {
        // The message is converted from CP932 to UTF-8 so that it can be compared with the UTF-8
        // literal.
        EXPECT_EQ(sjis::Cp932ToUtf8(e.Message()), "TREParseTree : 致命的エラー");
    }
}

}  // namespace
