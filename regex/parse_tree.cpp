// TREParseTree and TREParser.
//
// Invariants after TREParser::Run: every range written in the pattern is the alternation of the
// leaves it covers, any two leaves are disjoint, and the tree means what the pattern says.
#include "regex/parse_tree.h"

#include <algorithm>
#include <map>
#include <utility>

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

void TREParseTree::Clear() {
    Root = nullptr;
    Nodes.clear();
    Leaves.clear();
    byBounds_.clear();
}

// The bounds of all leaves (every lo and hi + 1) cut the codes into elementary pieces, and each
// leaf is a run of them. A leaf of one piece stays as it is; any other becomes in place the
// alternation of its pieces, read left to right in ascending order, which is the order in which
// the automaton builder lists their transitions. The alternations are nodes of a segment tree
// over the pieces, made when first needed and shared: a leaf costs a few nodes per level however
// many pieces it spans, so n overlapping ranges take O(n log n) here. What the leaves then stand
// for may still be too big to build; the automaton builder's bounds refuse that.
namespace {

class PieceTree {
public:
    PieceTree(TREParseTree& tree, std::vector<TRENode*> pieces)
        : tree_(tree), pieces_(std::move(pieces)), made_(4 * pieces_.size(), nullptr) {}

    // Left and right side of the alternation of pieces [s, t), t - s >= 2, that leaf becomes.
    std::pair<TRENode*, TRENode*> Sides(TRENode* leaf, size_t s, size_t t) {
        parts_.clear();
        Collect(1, 0, pieces_.size(), s, t);
        if (parts_.size() == 1) {  // one node of the segment tree: the leaf can stand for it
            const Part p = parts_[0];
            const size_t mid = (p.a + p.b) / 2;
            TRENode* left = Node(2 * p.k, p.a, mid);
            TRENode* right = Node(2 * p.k + 1, mid, p.b);
            if (made_[p.k] == nullptr) made_[p.k] = leaf;
            return {left, right};
        }
        TRENode* left = Node(parts_[0]);
        for (size_t i = 1; i + 1 < parts_.size(); ++i)
            left = tree_.MakeNode(nk_Union, left, Node(parts_[i]));
        return {left, Node(parts_.back())};
    }

private:
    struct Part {
        size_t k, a, b;  // node k of the segment tree spans pieces [a, b)
    };

    TRENode* Node(const Part& p) { return Node(p.k, p.a, p.b); }
    TRENode* Node(size_t k, size_t a, size_t b) {
        if (b - a == 1) {
            // Every piece inside a leaf is covered, so it was made.
            if (pieces_[a] == nullptr) throw EVelkError(re_msg::TreeFatal());
            return pieces_[a];
        }
        if (made_[k] == nullptr) {
            const size_t mid = (a + b) / 2;
            TRENode* left = Node(2 * k, a, mid);
            TRENode* right = Node(2 * k + 1, mid, b);
            made_[k] = tree_.MakeNode(nk_Union, left, right);
        }
        return made_[k];
    }
    // The nodes that together span [s, t), in ascending order.
    void Collect(size_t k, size_t a, size_t b, size_t s, size_t t) {
        if (t <= a || b <= s) return;
        if (s <= a && b <= t) {
            parts_.push_back({k, a, b});
            return;
        }
        const size_t mid = (a + b) / 2;
        Collect(2 * k, a, mid, s, t);
        Collect(2 * k + 1, mid, b, s, t);
    }

    TREParseTree& tree_;
    std::vector<TRENode*> pieces_;  // nullptr for a piece no leaf covers
    std::vector<TRENode*> made_;    // node k -> its alternation, once made
    std::vector<Part> parts_;
};

}  // namespace

void TREParseTree::Normalize() {
    const size_t count = Leaves.size();
    if (count < 2) return;
    std::vector<uint32_t> cuts;
    cuts.reserve(2 * count);
    for (const auto& leaf : Leaves) {
        cuts.push_back(leaf->lo);
        cuts.push_back(uint32_t{leaf->hi} + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    auto pieceAt = [&](uint32_t code) {
        return static_cast<size_t>(std::lower_bound(cuts.begin(), cuts.end(), code) - cuts.begin());
    };

    // Each leaf's pieces [first, end), and, by a running sum, how many leaves cover each piece.
    std::vector<std::pair<size_t, size_t>> span(count);
    std::vector<int32_t> opened(cuts.size(), 0);
    for (size_t i = 0; i < count; ++i) {
        span[i] = {pieceAt(Leaves[i]->lo), pieceAt(uint32_t{Leaves[i]->hi} + 1)};
        ++opened[span[i].first];
        --opened[span[i].second];
    }
    // Every covered piece as a leaf: a leaf of one piece is found, the others are appended.
    std::vector<TRENode*> pieces(cuts.size() - 1, nullptr);
    int32_t covering = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        covering += opened[p];
        if (covering > 0)
            pieces[p] = MakeCharRange(static_cast<uint16_t>(cuts[p]),
                                      static_cast<uint16_t>(cuts[p + 1] - 1));
    }

    PieceTree segments(*this, std::move(pieces));
    bool split = false;
    for (size_t i = 0; i < count; ++i) {
        if (span[i].second - span[i].first < 2) continue;
        TRENode* leaf = Leaves[i].get();
        const auto [left, right] = segments.Sides(leaf, span[i].first, span[i].second);
        byBounds_.erase(Key(leaf->lo, leaf->hi));
        leaf->Kind = nk_Union;
        leaf->Left = left;
        leaf->Right = right;
        Nodes.push_back(std::move(Leaves[i]));
        split = true;
    }
    if (split) std::erase_if(Leaves, [](const std::unique_ptr<TRENode>& leaf) { return !leaf; });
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

namespace {

struct CodeRange {
    uint16_t lo, hi;
};

// What is left of the disjoint ranges `from` once each range of `taken` is taken away, one after
// the other. A range that a taken one overlaps is replaced by what is left of it on the left and
// then on the right, put after all the others (ranges that one taken range overlaps are replaced
// in their order), so the order of the result depends on the order of `taken`; its ranges are
// the same either way. Indexed by lo, each taken range finds what it overlaps at once.
std::vector<CodeRange> Remainder(const std::vector<std::unique_ptr<TRENode>>& from,
                                 const std::vector<std::unique_ptr<TRENode>>& taken) {
    struct Rest {
        uint16_t hi;
        uint32_t order;
    };
    std::map<uint16_t, Rest> rest;  // by lo
    uint32_t next = 0;
    for (const auto& r : from) rest.emplace(r->lo, Rest{r->hi, next++});
    std::vector<std::pair<uint32_t, uint16_t>> overlapped;  // order and lo
    for (const auto& x : taken) {
        overlapped.clear();
        for (auto it = rest.upper_bound(x->hi); it != rest.begin();) {
            --it;
            if (it->second.hi < x->lo) break;
            overlapped.emplace_back(it->second.order, it->first);
        }
        std::sort(overlapped.begin(), overlapped.end());
        for (const auto& [order, lo] : overlapped) {
            const auto it = rest.find(lo);
            const uint16_t hi = it->second.hi;
            rest.erase(it);
            if (lo < x->lo) rest.emplace(lo, Rest{static_cast<uint16_t>(x->lo - 1), next++});
            if (x->hi < hi) rest.emplace(static_cast<uint16_t>(x->hi + 1), Rest{hi, next++});
        }
    }
    std::vector<std::pair<uint32_t, CodeRange>> ordered;
    ordered.reserve(rest.size());
    for (const auto& [lo, r] : rest) ordered.push_back({r.order, CodeRange{lo, r.hi}});
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CodeRange> out;
    out.reserve(ordered.size());
    for (const auto& o : ordered) out.push_back(o.second);
    return out;
}

}  // namespace

TRENode* TREParser::ParseNegCharClass() {
    TREParseTree listed;
    ParseCharClass(listed);
    listed.Normalize();
    TREParseTree any;
    any.MakeAnyChar();
    const std::vector<CodeRange> rest = Remainder(any.Leaves, listed.Leaves);

    if (rest.empty()) return Tree.MakeNode(nk_Nothing, nullptr, nullptr);
    TRENode* node = Tree.MakeCharRange(rest[0].lo, rest[0].hi);
    for (size_t i = 1; i < rest.size(); ++i) {
        TRENode* next = Tree.MakeCharRange(rest[i].lo, rest[i].hi);
        node = Tree.MakeNode(nk_Union, node, next);
        CheckSize(Tree);
    }
    return node;
}
