// The parser: its errors, the shape of the tree, and range normalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "regex/parse_tree.h"
#include "regex_test_util.h"

namespace {

using Range = std::pair<unsigned, unsigned>;

std::vector<Range> LeafList(const TREParseTree& tree) {
    std::vector<Range> out;
    for (const auto& leaf : tree.Leaves) out.emplace_back(leaf->lo, leaf->hi);
    return out;
}

// The ranges a node stands for, following alternations down to the leaves.
void Covered(const TRENode* n, std::set<Range>& out) {
    if (n->Kind == nk_Char) {
        out.emplace(n->lo, n->hi);
    } else if (n->Kind == nk_Union) {
        Covered(n->Left, out);
        Covered(n->Right, out);
    } else {
        ADD_FAILURE() << "not a class: kind " << int(n->Kind);
    }
}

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
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { TREParser(c.pattern).Run(); }), c.error) << c.pattern;
    }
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
        TREParser p("a+");  // Concat(a, Star(a)) over one shared leaf
        p.Run();
        const TRENode* r = p.Tree.Root;
        ASSERT_EQ(r->Kind, nk_Concat);
        ASSERT_EQ(r->Right->Kind, nk_Star);
        EXPECT_EQ(r->Left, r->Right->Left);
        EXPECT_EQ(p.Tree.Leaves.size(), 1u);
    }
    {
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

TEST(Parser, NormalizeSplitsOverlapsInListOrder) {
    TREParser p("[a-z]x[m]");
    p.Run();
    EXPECT_EQ(LeafList(p.Tree), (std::vector<Range>{{'x', 'x'}, {'m', 'm'}, {'y', 'z'}, {'a', 'l'}, {'n', 'w'}}));
    // The class still covers a-z; the other two references still mean x and m.
    const TRENode* cls = p.Tree.Root->Left->Left;
    std::set<Range> covered;
    Covered(cls, covered);
    EXPECT_EQ(covered, (std::set<Range>{{'a', 'l'}, {'m', 'm'}, {'n', 'w'}, {'x', 'x'}, {'y', 'z'}}));
    EXPECT_EQ(p.Tree.Root->Left->Right->lo, 'x');
    EXPECT_EQ(p.Tree.Root->Right->lo, 'm');

    TREParser q("[a-cb-d]");
    q.Run();
    std::vector<Range> leaves = LeafList(q.Tree);
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<Range>{{'a', 'a'}, {'b', 'c'}, {'d', 'd'}}));
}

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

TEST(Parser, NegatedClassOfEverythingMatchesNothing) {
    TREParser p("[^\\x01-\\xfcfc]");
    p.Run();
    EXPECT_EQ(p.Tree.Root->Kind, nk_Nothing);
}

}  // namespace

namespace {

TEST(Parser, ToUnionWithoutBothSidesIsAnInternalError) {
    TREParseTree tree;
    TRENode* leaf = tree.MakeCharRange('a', 'c');
    try {
        tree.ToUnion(leaf, tree.MakeCharRange('a', 'a'), nullptr);
        FAIL() << "no error";
    } catch (const ERegExpParser&) {
        FAIL() << "an internal error is not a pattern error";
    } catch (const EVelkError& e) {
        EXPECT_EQ(sjis::Cp932ToUtf8(e.Message()), "TREParseTree : 致命的エラー");
    }
}

}  // namespace
