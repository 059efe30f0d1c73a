// TRE_DFA: the subset construction, run eagerly over all reachable NFA state sets, so that
// matching is a table walk with no backtracking.
//
// The record of the automaton is each state's transition list, sorted by lo; ranges leaving a
// state never overlap. For matching, the construction also derives a lookup table: every text
// code maps to a character class (codes that every state treats alike share one), and each
// state has one row indexed by class, so a step is one lookup per character. Both views always
// agree; NextState walks the lists, Step uses the table.
//
// Accept-forever states: once a run is in one, every text that may follow ends in a match at the
// text's end, so the run can stop there. Whether a state is one depends on the search: a plain one
// needs every state it can reach to accept, an anchored one also takes a state from which '$'
// leads on. Most such states are accept-forever only on texts without certain bytes (`.*` stops
// at CR, LF and codes above 0xFCFC): the state carries those bytes as its guard, and a run may stop
// there only when the rest of the text holds none of them.
//
// Existing states are found by hashing their NFA state sets. A pattern whose automaton would
// exceed kMaxStates states (or kMaxTransitions transitions), or whose construction would look at
// more than kMaxWork NFA states, transitions and set members, is refused with "too complex".
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "regex/nfa.h"

struct DFATransition {
    uint16_t lo;
    uint16_t hi;
    int32_t target;
};

struct DFAState {
    uint16_t Marked = 0;     // 0xFFFF once expanded
    uint16_t Accepting = 0;  // 0xFFFF when the set holds the NFA's final state
    std::vector<DFATransition> Transitions;
};

class TRE_DFA {
public:
    static constexpr size_t kMaxStates = 10000;
    static constexpr size_t kMaxTransitions = 1000000;
    // NFA states, transitions and set members looked at while building. The other
    // bounds limit what is built, this one the time it takes: a few big closures repeated over
    // thousands of states cost seconds while staying under them. Ordinary patterns need far
    // less than a million.
    static constexpr size_t kMaxWork = size_t{32} << 20;
    static constexpr int32_t kNone = -1;

    explicit TRE_DFA(const TRE_NFA& nfa) : nfa_(&nfa) {}
    virtual ~TRE_DFA() = default;

    void Run();

    std::vector<DFAState> States;
    int32_t InitialState = 0;
    bool HasLineHead = false;
    bool HasLineTail = false;
    uint16_t LineHeadCode = 0xFFFD;
    uint16_t LineTailCode = 0xFFFE;

    size_t TransitionCount() const;
    // The bytes the automaton holds: its lists and its tables.
    size_t MemoryBytes() const;
    bool IsAccepting(int32_t state) const { return (flags_[state] & kAccepting) != 0; }

    // A state's flags: kAccepting, and whether it is accept-forever in a plain or an anchored
    // search.
    static constexpr uint8_t kAccepting = 1;
    static constexpr uint8_t kForeverPlain = 2;
    static constexpr uint8_t kForeverAnchored = 4;
    uint8_t Flags(int32_t state) const { return flags_[state]; }
    // The guard of an accept-forever state: 256 flags, one per byte that must not follow; null
    // when no text can take the run out of it.
    const uint8_t* ForeverGuard(int32_t state, bool anchored) const {
        const uint16_t g = guardOf_[anchored][state];
        return g == 0 ? nullptr : guards_[g].data();
    }

    // The next state on code by walking the sorted list, or kNone.
    int32_t NextState(int32_t state, uint16_t code) const;

    // The same by table, for text codes (0-0xFCFF; 0, the end of the text, never moves).
    int32_t Step(int32_t state, uint16_t code) const {
        return table_[static_cast<size_t>(state) * classes_ + ClassOf(code)];
    }
    int32_t StepByClass(int32_t state, uint16_t cls) const {
        return table_[static_cast<size_t>(state) * classes_ + cls];
    }
    // A code's class: single bytes directly, double-byte codes through the row of their first
    // byte (rows are shared, most first bytes treating every second byte alike).
    uint16_t ClassOf(uint16_t code) const {
        return code < 256 ? singleClass_[code]
                          : rows_[size_t{rowOf_[code >> 8]} * 256 + (code & 0xFF)];
    }
    int32_t HeadNext(int32_t state) const { return headNext_[state]; }
    int32_t TailNext(int32_t state) const { return tailNext_[state]; }
    size_t ClassCount() const { return classes_; }

    // Bytes at which a match from the initial state can begin (a lead byte stands for any
    // character it starts); the matchers skip every other position.
    const bool* StartBytes() const { return startBytes_; }
    bool StartsAnywhere() const { return startsAnywhere_; }
    bool StartsNowhere() const { return startsNowhere_; }
    // For an automaton that starts nowhere but at a line head: the bytes with which a line (a
    // text without LF) cannot begin a match, so that its search fails at its first character;
    // null for other automata. NUL, CR and LF are never among them.
    const bool* LineRejects() const { return hasLineRejects_ ? lineRejects_ : nullptr; }
    // With LineRejects: whether a line that begins with the lead byte lead and then the byte
    // second (not NUL) fails at its first character, for the lead bytes LineRejects lets pass.
    bool LinePairRejects(unsigned char lead, unsigned char second) const {
        return (pairRejects_[size_t{lead} * 4 + (second >> 6)] >> (second & 63)) & 1;
    }

private:
    using StateSet = std::vector<int32_t>;  // NFA states, ascending

    void BuildStates();
    void NewStamp();
    // Adds to set every state its members reach by empty transitions, and sorts it.
    void Closure(StateSet& set);
    int32_t FindOrAddState(const StateSet& set);
    void SortTransitions();
    void BuildTables();
    void BuildStartBytes();
    void BuildForever();
    void BuildLineRejects();
    uint16_t ErrorPos() const { return nfa_->ErrorPos(); }

    const TRE_NFA* nfa_;
    std::vector<uint32_t> mark_;  // NFA state -> stamp of the last closure that took it in
    uint32_t stamp_ = 0;
    std::vector<uint32_t> groupOfRange_;  // while grouping one state's moves
    std::vector<uint32_t> emptyStart_;    // NFA state -> its first entry in emptyTargets_
    std::vector<int32_t> emptyTargets_;   // targets of the empty transitions, state by state
    // While building: the NFA state set of DFA state d is setPool_[setStart_[d], setStart_[d+1]).
    std::vector<int32_t> setPool_;
    std::vector<size_t> setStart_;
    std::unordered_multimap<uint64_t, int32_t> byHash_;  // hash of a set -> states with that hash
    size_t transitionCount_ = 0;
    size_t work_ = 0;
    std::vector<int32_t> closureWork_;

    std::vector<uint8_t> flags_;
    std::vector<uint16_t> guardOf_[2];  // plain, anchored: state -> index in guards_ (0: none)
    std::vector<std::array<uint8_t, 256>> guards_;
    std::vector<int32_t> headNext_, tailNext_;
    uint16_t singleClass_[256] = {};  // class of codes 0-255
    uint16_t rowOf_[256] = {};        // first byte of a double-byte code -> its row in rows_
    std::vector<uint16_t> rows_;      // 256 classes a row, one per second byte
    std::vector<int32_t> table_;      // state * classes_ + class -> next state
    size_t classes_ = 1;
    bool startBytes_[256] = {};
    bool startsAnywhere_ = false;
    bool startsNowhere_ = false;
    bool lineRejects_[256] = {};
    bool hasLineRejects_ = false;
    std::vector<uint64_t> pairRejects_ = std::vector<uint64_t>(256 * 4, 0);  // 256 bits a lead
};
