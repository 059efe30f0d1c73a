// TREParseTree and TREParser: a pattern parsed by recursive descent into a tree whose character
// ranges are made pairwise disjoint (Normalize), so that the automaton builder can group
// transitions by exact range and still come out deterministic.
//
// The tree is a directed acyclic graph: a leaf may be reached from several parents and the
// operand of '+' is reached twice. Nothing is reference-counted; the two lists own every node.
// Leaves are kept in list order: a negated class takes its leaves away from '.' in that order,
// which decides the order of what is left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "regex/scanner.h"

enum TRENodeKind : uint8_t {
    nk_Char = 0,      // leaf: the range lo-hi
    nk_LineHead = 1,  // '^'; lo = hi = its code, for when it is not an anchor
    nk_LineTail = 2,  // '$'; likewise
    nk_Concat = 3,
    nk_Union = 4,
    nk_Star = 5,
    nk_Empty = 6,
    nk_Nothing = 7,  // matches no string at all (a negated class that leaves no character)
};

struct TRENode {
    TRENodeKind Kind;
    uint16_t lo = 0;
    uint16_t hi = 0;
    TRENode* Left = nullptr;
    TRENode* Right = nullptr;
};

class TREParseTree {
public:
    TREParseTree() = default;
    virtual ~TREParseTree() = default;
    TREParseTree(const TREParseTree&) = delete;
    TREParseTree& operator=(const TREParseTree&) = delete;

    TRENode* MakeNode(TRENodeKind kind, TRENode* left, TRENode* right);
    // The leaf with exactly these bounds, or a new one appended to Leaves.
    TRENode* MakeCharRange(uint16_t lo, uint16_t hi);
    TRENode* MakeLineHead(uint16_t code);
    TRENode* MakeLineTail(uint16_t code);
    // Every code except 0, LF, CR and those above 0xFCFC.
    virtual TRENode* MakeAnyChar();
    // Turns an existing leaf in place into Union(left, right), so every parent that reached the
    // leaf now reaches the alternation.
    void ToUnion(TRENode* leaf, TRENode* left, TRENode* right);
    // Makes the leaves pairwise disjoint: a leaf that others cut becomes, in place, the
    // alternation of its pieces in ascending order. Leaves that no bound cuts keep their order,
    // the new pieces follow in ascending order.
    void Normalize();
    void Clear();

    TRENode* Root = nullptr;
    std::vector<std::unique_ptr<TRENode>> Nodes;   // every node that is not a leaf
    std::vector<std::unique_ptr<TRENode>> Leaves;  // every nk_Char leaf, no two with equal bounds

private:
    static uint32_t Key(uint16_t lo, uint16_t hi) { return (uint32_t{lo} << 16) | hi; }
    size_t LeafIndex(const TRENode* leaf) const;

    std::unordered_map<uint32_t, TRENode*> byBounds_;
};

class TREParser {
public:
    explicit TREParser(std::string pattern) : Scanner(std::move(pattern)) {}
    virtual ~TREParser() = default;

    // Parses the whole pattern into Tree; raises ERegExpParser on a malformed pattern.
    void Run();

    // Inner nodes a parse may make (alternatives, class items, sequence steps, repeats); a
    // pattern that needs more is refused as too complex. No real pattern comes near, and it
    // keeps a hostile one from costing the parse and the automaton builder long.
    static constexpr size_t kMaxNodes = 50000;

    TREScanner Scanner;
    TREParseTree Tree;

private:
    TRENode* ParseRegex();
    TRENode* ParseTerm();
    TRENode* ParseFactor();
    TRENode* ParsePrimary();
    TRENode* ParseCharClass(TREParseTree& tree);
    TRENode* ParseNegCharClass();
    [[noreturn]] void Fail(const std::string& message) const;
    void CheckSize(const TREParseTree& tree) const;

    int depth_ = 0;
};
