// TREParseTree and TREParser.
//
// Invariants after TREParser::Run: every range written in the pattern is the alternation of the
// leaves it covers, any two leaves are disjoint, and the tree means what the pattern says.
#include "regex/parse_tree.h"

#include <algorithm>

namespace {
// Groups nested deeper than this are refused: the parser recurses once per group.
constexpr int kMaxNesting = 1000;
}  // namespace

// ---- tree --------------------------------------------------------------------------------

TRENode* TREParseTree::MakeNode(TRENodeKind kind, TRENode* left, TRENode* right) {
    Nodes.push_back(std::make_unique<TRENode>(TRENode{kind, 0, 0, left, right}));
    return Nodes.back().get();
}

TRENode* TREParseTree::MakeCharRange(uint16_t lo, uint16_t hi) {
    auto it = byBounds_.find(Key(lo, hi));
    if (it != byBounds_.end()) return it->second;
    Leaves.push_back(std::make_unique<TRENode>(TRENode{nk_Char, lo, hi, nullptr, nullptr}));
    TRENode* leaf = Leaves.back().get();
    byBounds_.emplace(Key(lo, hi), leaf);
    return leaf;
}

TRENode* TREParseTree::MakeLineHead(uint16_t code) {
    Nodes.push_back(std::make_unique<TRENode>(TRENode{nk_LineHead, code, code, nullptr, nullptr}));
    return Nodes.back().get();
}

TRENode* TREParseTree::MakeLineTail(uint16_t code) {
    Nodes.push_back(std::make_unique<TRENode>(TRENode{nk_LineTail, code, code, nullptr, nullptr}));
    return Nodes.back().get();
}

TRENode* TREParseTree::MakeAnyChar() {
    TRENode* vtff = MakeCharRange(11, 12);
    TRENode* low = MakeCharRange(1, 9);
    TRENode* rest = MakeCharRange(14, 0xFCFC);
    return MakeNode(nk_Union, MakeNode(nk_Union, low, vtff), rest);
}

size_t TREParseTree::LeafIndex(const TRENode* leaf) const {
    for (size_t i = 0; i < Leaves.size(); ++i)
        if (Leaves[i].get() == leaf) return i;
    return Leaves.size();
}

void TREParseTree::ToUnion(TRENode* leaf, TRENode* left, TRENode* right) {
    const size_t i = LeafIndex(leaf);
    if (left == nullptr || right == nullptr || i == Leaves.size()) throw EVelkError(re_msg::TreeFatal());
    byBounds_.erase(Key(leaf->lo, leaf->hi));
    leaf->Kind = nk_Union;
    leaf->Left = left;
    leaf->Right = right;
    Nodes.push_back(std::move(Leaves[i]));
    Leaves.erase(Leaves.begin() + static_cast<std::ptrdiff_t>(i));
}

void TREParseTree::RemoveLeaf(size_t index) {
    byBounds_.erase(Key(Leaves[index]->lo, Leaves[index]->hi));
    Leaves.erase(Leaves.begin() + static_cast<std::ptrdiff_t>(index));
}

void TREParseTree::Clear() {
    Root = nullptr;
    Nodes.clear();
    Leaves.clear();
    byBounds_.clear();
}

bool TREParseTree::SplitOverlap(TRENode* a, TRENode* b) {
    if (a->lo > b->lo) std::swap(a, b);
    if (b->lo > a->hi || (a->lo == b->lo && a->hi == b->hi)) return false;
    const uint16_t m = std::min(a->hi, b->hi);
    const uint16_t M = std::max(a->hi, b->hi);
    const uint16_t alo = a->lo, ahi = a->hi, blo = b->lo;
    TRENode* p1 = alo < blo ? MakeCharRange(alo, static_cast<uint16_t>(blo - 1)) : nullptr;
    TRENode* p2 = MakeCharRange(blo, m);
    TRENode* p3 = m < M ? MakeCharRange(static_cast<uint16_t>(m + 1), M) : nullptr;
    if (p1 == nullptr) {
        if (ahi == M)
            ToUnion(a, p2, p3);  // p2 is b itself
        else
            ToUnion(b, p2, p3);  // p2 is a itself
    } else if (p3 == nullptr) {
        ToUnion(a, p1, p2);  // same end: p2 is b
    } else if (ahi == M) {
        ToUnion(a, MakeNode(nk_Union, p1, p2), p3);  // b lies inside a
    } else {
        ToUnion(a, p1, p2);  // partial overlap: p2 is shared by both
        ToUnion(b, p2, p3);
    }
    return true;
}

void TREParseTree::Normalize() {
    size_t i = 0;
    while (i < Leaves.size()) {
        bool changed = false;
        for (size_t j = i + 1; j < Leaves.size(); ++j) {
            if (SplitOverlap(Leaves[j].get(), Leaves[i].get())) {
                changed = true;
                break;
            }
        }
        if (!changed) ++i;
    }
}

// ---- parser ------------------------------------------------------------------------------

void TREParser::Fail(const std::string& message) const {
    throw ERegExpParser(message, static_cast<uint16_t>(Scanner.Position));
}

void TREParser::CheckSize(const TREParseTree& tree) const {
    if (tree.Nodes.size() > kMaxNodes) Fail(re_msg::TooComplex());
}

void TREParser::Run() {
    Tree.Clear();
    depth_ = 0;
    Scanner.GetToken();
    Tree.Root = ParseRegex();
    if (Scanner.Kind != tk_End) Fail(re_msg::ExtraCharacters());
    Tree.Normalize();
}

TRENode* TREParser::ParseRegex() {
    TRENode* node = ParseTerm();
    while (Scanner.Kind == tk_Union) {
        Scanner.GetToken();
        TRENode* right = ParseTerm();
        node = Tree.MakeNode(nk_Union, node, right);
        CheckSize(Tree);
    }
    return node;
}

TRENode* TREParser::ParseTerm() {
    auto ends = [this] {
        return Scanner.Kind == tk_Union || Scanner.Kind == tk_RPar || Scanner.Kind == tk_End;
    };
    if (ends()) return Tree.MakeNode(nk_Empty, nullptr, nullptr);
    TRENode* node = ParseFactor();
    while (!ends()) {
        TRENode* right = ParseFactor();
        node = Tree.MakeNode(nk_Concat, node, right);
        CheckSize(Tree);
    }
    return node;
}

TRENode* TREParser::ParseFactor() {
    TRENode* p = ParsePrimary();
    switch (Scanner.Kind) {
        case tk_Star:
            Scanner.GetToken();
            return Tree.MakeNode(nk_Star, p, nullptr);
        case tk_Plus: {
            Scanner.GetToken();
            TRENode* star = Tree.MakeNode(nk_Star, p, nullptr);
            return Tree.MakeNode(nk_Concat, p, star);
        }
        case tk_QMark: {
            Scanner.GetToken();
            TRENode* empty = Tree.MakeNode(nk_Empty, nullptr, nullptr);
            return Tree.MakeNode(nk_Union, p, empty);
        }
        default: return p;
    }
}

TRENode* TREParser::ParsePrimary() {
    TRENode* node;
    switch (Scanner.Kind) {
        case tk_Char:
            node = Tree.MakeCharRange(Scanner.Code, Scanner.Code);
            break;
        case tk_LPar:
            if (++depth_ > kMaxNesting) Fail(re_msg::TooComplex());
            Scanner.GetToken();
            node = ParseRegex();
            if (Scanner.Kind != tk_RPar) Fail(re_msg::NeedRightParen());
            --depth_;
            break;
        case tk_LBra:
            node = ParseCharClass(Tree);
            if (Scanner.Kind != tk_RBra) Fail(re_msg::NeedRightBracket());
            break;
        case tk_NegLBra:
            node = ParseNegCharClass();
            if (Scanner.Kind != tk_RBra) Fail(re_msg::NeedRightBracket());
            break;
        case tk_Dot:
            node = Tree.MakeAnyChar();
            break;
        case tk_LineHead:
            node = Tree.MakeLineHead(Scanner.Code);
            break;
        case tk_LineTail:
            node = Tree.MakeLineTail(Scanner.Code);
            break;
        default:
            Fail(re_msg::NeedCharOrLeftParen());
    }
    Scanner.GetToken();
    return node;
}

TRENode* TREParser::ParseCharClass(TREParseTree& tree) {
    auto item = [&] {
        return Scanner.Kind == tk_Range ? tree.MakeCharRange(Scanner.Code, Scanner.CodeHigh)
                                        : tree.MakeCharRange(Scanner.Code, Scanner.Code);
    };
    if (Scanner.GetToken() == tk_RBra) Fail(re_msg::BadCharClass());
    TRENode* node = item();
    while (Scanner.GetToken() != tk_RBra) {
        TRENode* next = item();
        node = tree.MakeNode(nk_Union, node, next);
        CheckSize(tree);
    }
    return node;
}

TRENode* TREParser::ParseNegCharClass() {
    TREParseTree listed;
    ParseCharClass(listed);
    listed.Normalize();
    TREParseTree remainder;
    remainder.MakeAnyChar();
    for (const auto& x : listed.Leaves) SubtractRange(remainder, *x);

    if (remainder.Leaves.empty()) return Tree.MakeNode(nk_Nothing, nullptr, nullptr);
    TRENode* node = Tree.MakeCharRange(remainder.Leaves[0]->lo, remainder.Leaves[0]->hi);
    for (size_t i = 1; i < remainder.Leaves.size(); ++i) {
        TRENode* next = Tree.MakeCharRange(remainder.Leaves[i]->lo, remainder.Leaves[i]->hi);
        node = Tree.MakeNode(nk_Union, node, next);
        CheckSize(Tree);
    }
    return node;
}

void TREParser::SubtractRange(TREParseTree& u, const TRENode& x) {
    size_t i = 0;
    while (i < u.Leaves.size()) {
        const uint16_t lo = u.Leaves[i]->lo, hi = u.Leaves[i]->hi;
        if (lo > x.hi || x.lo > hi) {
            ++i;
            continue;
        }
        if (lo < x.lo) u.MakeCharRange(lo, static_cast<uint16_t>(x.lo - 1));
        if (x.hi < hi) u.MakeCharRange(static_cast<uint16_t>(x.hi + 1), hi);
        u.RemoveLeaf(i);
    }
}
