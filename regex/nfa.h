// TRE_NFA: the normalised parse tree as a nondeterministic automaton with empty transitions.
//
// '^' generated from the entry state and '$' generated into the final state become anchors:
// transitions on the pseudo-characters LineHeadCode / LineTailCode, which never occur in text.
// Anywhere else they are their own characters, and are then split against the ranges that
// contain them, so every two character ranges of the automaton are equal or disjoint.
//
// Character transitions only ever carry codes a text can yield (1-0xFCFF): a range written with
// escapes beyond that is cut to it, and a range left empty gives no transition. So code 0 (the
// end of the text) is never consumed, and real codes never collide with the pseudo-characters
// or with the empty-transition marker 0xFFFF.
#pragma once

#include <cstdint>
#include <vector>

#include "regex/parse_tree.h"

struct NFATransition {
    uint16_t lo;
    uint16_t hi;
    int32_t target;
    bool IsEmpty() const { return lo == kEmpty && hi == kEmpty; }
    static constexpr uint16_t kEmpty = 0xFFFF;
};

class TRE_NFA {
public:
    // Highest code a text can yield (a lead byte with any second byte).
    static constexpr uint16_t kMaxTextCode = 0xFCFF;
    // Bounds that keep construction fast and small; a pattern beyond them is refused.
    static constexpr size_t kMaxStates = 20000;
    static constexpr size_t kMaxTransitions = 200000;
    // Tree nodes visited while building. A pattern within the other bounds visits at most about
    // twice as many as it makes states and transitions; more are walks through alternatives
    // that add nothing (codes no text has, classes that leave no character), repeated by '+'.
    static constexpr size_t kMaxVisits = 1000000;

    TRE_NFA(const TREParser& parser, uint16_t tailCode, uint16_t headCode)
        : LineHeadCode(headCode), LineTailCode(tailCode), parser_(parser) {}
    virtual ~TRE_NFA() = default;

    void Run();
    int32_t NewState();
    void AddTransition(int32_t from, int32_t to, uint16_t lo, uint16_t hi);

    // Each state's transitions in the order they were added; the most recent counts as first.
    std::vector<std::vector<NFATransition>> States;
    int32_t EntryState = 0;
    int32_t FinalState = 1;
    bool HasLineHead = false;
    bool HasLineTail = false;
    const uint16_t LineHeadCode;
    const uint16_t LineTailCode;

    // Where a construction error is reported: just past the pattern.
    uint16_t ErrorPos() const { return static_cast<uint16_t>(parser_.Scanner.Position); }

private:
    void GenerateStateList(const TRENode* root, int32_t from, int32_t to);
    void SplitAtLiteral(uint16_t code);

    const TREParser& parser_;
    size_t transitions_ = 0;
    bool literalHead_ = false;
    bool literalTail_ = false;
};
