// TRE_DFA: subset construction, breadth-first in creation order, and the lookup tables.
#include "regex/dfa.h"

#include <algorithm>
#include <unordered_map>

#include "sjis/sjis.h"

namespace {

// Largest lookup table (states x classes) we build; beyond it the pattern is refused.
constexpr size_t kMaxTableCells = size_t{32} << 20;

bool Has(const std::vector<uint64_t>& set, int32_t i) { return (set[i >> 6] >> (i & 63)) & 1; }
void Include(std::vector<uint64_t>& set, int32_t i) { set[i >> 6] |= uint64_t{1} << (i & 63); }

// Every bit of every word must reach the low bits that pick a bucket: sets that differ only in
// high NFA states (a long chain such as ".{30}") would otherwise share one bucket, and finding a
// state would compare against thousands of others.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// Sets are sparse in big automata (a few members among thousands of NFA states), so only the
// words that hold members are mixed, each with its place.
uint64_t HashSet(const std::vector<uint64_t>& set) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < set.size(); ++i)
        if (set[i]) h = Mix(h ^ Mix(set[i] + i)) + 0x9E3779B97F4A7C15ull;
    return h;
}

template <class Fn>
void ForEachMember(const std::vector<uint64_t>& set, Fn fn) {
    for (size_t w = 0; w < set.size(); ++w) {
        uint64_t bits = set[w];
        while (bits) {
            fn(static_cast<int32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
            bits &= bits - 1;
        }
    }
}

}  // namespace

void TRE_DFA::Run() {
    HasLineHead = nfa_->HasLineHead;
    HasLineTail = nfa_->HasLineTail;
    LineHeadCode = nfa_->LineHeadCode;
    LineTailCode = nfa_->LineTailCode;
    BuildStates();
    SortTransitions();
    BuildTables();
    BuildStartBytes();
    // The automaton is self-contained from here on.
    sets_.clear();
    sets_.shrink_to_fit();
    byHash_.clear();
    closureWork_ = {};
    nfa_ = nullptr;
}

void TRE_DFA::Closure(StateSet& set) {
    // One stack for every closure: they run for every group of every state.
    std::vector<int32_t>& work = closureWork_;
    work.clear();
    work_ += words_;
    ForEachMember(set, [&](int32_t i) { work.push_back(i); });
    while (!work.empty()) {
        const int32_t i = work.back();
        work.pop_back();
        work_ += 1 + nfa_->States[i].size();
        for (const NFATransition& t : nfa_->States[i]) {
            if (t.IsEmpty() && !Has(set, t.target)) {
                Include(set, t.target);
                work.push_back(t.target);
            }
        }
    }
}

int32_t TRE_DFA::FindOrAddState(StateSet&& set) {
    work_ += words_;  // hashing and comparing walk every word of the set
    const uint64_t h = HashSet(set);
    for (auto [it, end] = byHash_.equal_range(h); it != end; ++it)
        if (sets_[it->second] == set) return it->second;
    if (States.size() >= kMaxStates) throw ERegExpParser(re_msg::TooComplex(), ErrorPos());
    DFAState state;
    state.Accepting = Has(set, nfa_->FinalState) ? 0xFFFF : 0;
    States.push_back(std::move(state));
    sets_.push_back(std::move(set));
    const int32_t id = static_cast<int32_t>(States.size() - 1);
    byHash_.emplace(h, id);
    return id;
}

void TRE_DFA::BuildStates() {
    const size_t n = nfa_->States.size();
    words_ = n / 64 + 1;
    byHash_.clear();
    States.clear();
    sets_.clear();

    StateSet initial(words_, 0);
    Include(initial, nfa_->EntryState);
    Closure(initial);
    InitialState = FindOrAddState(std::move(initial));

    struct Group {
        uint16_t lo, hi;
        StateSet targets;
    };
    std::vector<Group> groups;
    std::unordered_map<uint32_t, size_t> groupOf;
    for (size_t d = 0; d < States.size(); ++d) {
        States[d].Marked = 0xFFFF;
        groups.clear();
        groupOf.clear();
        ForEachMember(sets_[d], [&](int32_t i) {
            const auto& list = nfa_->States[i];
            work_ += 1 + list.size();
            for (auto t = list.rbegin(); t != list.rend(); ++t) {  // most recent first
                if (t->IsEmpty()) continue;
                const uint32_t key = (uint32_t{t->lo} << 16) | t->hi;
                auto [it, fresh] = groupOf.emplace(key, groups.size());
                if (fresh) groups.push_back(Group{t->lo, t->hi, StateSet(words_, 0)});
                Include(groups[it->second].targets, t->target);
            }
        });
        // Groups were put at the front of their list, so the newest comes first.
        std::vector<DFATransition> made;
        for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
            Closure(g->targets);
            const int32_t target = FindOrAddState(std::move(g->targets));
            made.push_back(DFATransition{g->lo, g->hi, target});
        }
        transitionCount_ += made.size();
        if (transitionCount_ > kMaxTransitions || work_ > kMaxWork)
            throw ERegExpParser(re_msg::TooComplex(), ErrorPos());
        // Each was put at the front of the state's list.
        States[d].Transitions.assign(made.rbegin(), made.rend());
    }
}

void TRE_DFA::SortTransitions() {
    for (DFAState& s : States) {
        std::stable_sort(s.Transitions.begin(), s.Transitions.end(),
                         [](const DFATransition& a, const DFATransition& b) { return a.lo < b.lo; });
    }
}

size_t TRE_DFA::TransitionCount() const {
    size_t n = 0;
    for (const DFAState& s : States) n += s.Transitions.size();
    return n;
}

int32_t TRE_DFA::NextState(int32_t state, uint16_t code) const {
    for (const DFATransition& t : States[state].Transitions) {
        if (code < t.lo) return kNone;
        if (code <= t.hi) return t.target;
    }
    return kNone;
}

void TRE_DFA::BuildTables() {
    const size_t nStates = States.size();
    accepting_.assign(nStates, 0);
    headNext_.assign(nStates, kNone);
    tailNext_.assign(nStates, kNone);

    // Elementary intervals of the text codes: cut at every range boundary.
    constexpr uint32_t kCodes = TRE_NFA::kMaxTextCode + 1;
    std::vector<uint32_t> cuts{0, kCodes};
    for (size_t s = 0; s < nStates; ++s) {
        accepting_[s] = States[s].Accepting != 0;
        for (const DFATransition& t : States[s].Transitions) {
            if (t.lo == LineHeadCode && t.hi == LineHeadCode) {
                headNext_[s] = t.target;
            } else if (t.lo == LineTailCode && t.hi == LineTailCode) {
                tailNext_[s] = t.target;
            } else {
                cuts.push_back(t.lo);
                cuts.push_back(uint32_t{t.hi} + 1);
            }
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const size_t nIntervals = cuts.size() - 1;
    auto intervalOf = [&](uint32_t code) {
        return static_cast<size_t>(std::upper_bound(cuts.begin(), cuts.end(), code) - cuts.begin() - 1);
    };
    auto forEachInterval = [&](const DFATransition& t, auto fn) {
        for (size_t k = intervalOf(t.lo); k < nIntervals && cuts[k] <= t.hi; ++k) fn(k);
    };
    auto isChar = [&](const DFATransition& t) { return t.lo <= TRE_NFA::kMaxTextCode; };

    // Refine intervals into classes: two intervals share a class when every state moves on
    // them to the same place.
    std::vector<uint64_t> cls(nIntervals, 0);
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, uint64_t> renamed;
    for (size_t s = 0; s < nStates; ++s) {
        renamed.clear();
        for (const DFATransition& t : States[s].Transitions) {
            if (!isChar(t)) continue;
            forEachInterval(t, [&](size_t k) {
                const uint64_t key = (cls[k] << 24) | static_cast<uint64_t>(t.target + 1);
                auto [it, fresh] = renamed.emplace(key, nextId);
                if (fresh) ++nextId;
                cls[k] = it->second;
            });
        }
    }
    std::unordered_map<uint64_t, uint16_t> compact;
    std::vector<uint16_t> classOfInterval(nIntervals);
    for (size_t k = 0; k < nIntervals; ++k) {
        auto [it, fresh] = compact.emplace(cls[k], static_cast<uint16_t>(compact.size()));
        classOfInterval[k] = it->second;
    }
    classes_ = compact.size();
    if (nStates * classes_ > kMaxTableCells) throw ERegExpParser(re_msg::TooComplex(), ErrorPos());

    // Codes 0-255 one by one; double-byte codes by rows of 256, equal rows stored once.
    for (uint32_t code = 0, k = 0; code < 256; ++code) {
        while (cuts[k + 1] <= code) ++k;
        singleClass_[code] = classOfInterval[k];
    }
    rows_.clear();
    std::unordered_map<uint16_t, uint16_t> constantRow;  // class -> row holding only it
    std::vector<uint16_t> row(256);
    for (uint32_t first = 1; first < 256; ++first) {
        const uint32_t lo = first * 256, hi = lo + 255;
        size_t k = intervalOf(std::min(lo, kCodes - 1));
        if (lo >= kCodes || cuts[k + 1] > hi) {  // one class for the whole row
            // No text yields codes from 0xFD00 up: they share the class of code 0, which never moves.
            const uint16_t c = lo >= kCodes ? singleClass_[0] : classOfInterval[k];
            auto [it, fresh] = constantRow.emplace(c, static_cast<uint16_t>(rows_.size() / 256));
            if (fresh) rows_.insert(rows_.end(), 256, c);
            rowOf_[first] = it->second;
            continue;
        }
        for (uint32_t code = lo; code <= hi; ++code) {
            while (k + 1 < nIntervals && cuts[k + 1] <= code) ++k;
            row[code - lo] = classOfInterval[k];
        }
        uint16_t found = static_cast<uint16_t>(rows_.size() / 256);
        for (size_t r = 0; r < rows_.size() / 256; ++r) {
            if (std::equal(row.begin(), row.end(), rows_.begin() + static_cast<std::ptrdiff_t>(r * 256))) {
                found = static_cast<uint16_t>(r);
                break;
            }
        }
        if (found == rows_.size() / 256) rows_.insert(rows_.end(), row.begin(), row.end());
        rowOf_[first] = found;
    }

    table_.assign(nStates * classes_, kNone);
    for (size_t s = 0; s < nStates; ++s) {
        for (const DFATransition& t : States[s].Transitions) {
            if (!isChar(t)) continue;
            forEachInterval(t, [&](size_t k) { table_[s * classes_ + classOfInterval[k]] = t.target; });
        }
    }
}

void TRE_DFA::BuildStartBytes() {
    const int32_t init = InitialState;
    startsAnywhere_ = accepting_[init];
    auto moves = [&](uint16_t cls) { return table_[static_cast<size_t>(init) * classes_ + cls] != kNone; };
    // Whether some second byte moves the initial state, per shared row.
    std::vector<int8_t> rowMoves(rows_.size() / 256, -1);
    bool any = false;
    for (int b = 1; b < 256; ++b) {
        bool start;
        if (sjis::IsLeadByte(static_cast<unsigned char>(b))) {
            int8_t& known = rowMoves[rowOf_[b]];
            if (known < 0) {
                known = 0;
                for (size_t t = 0; t < 256 && !known; ++t) known = moves(rows_[size_t{rowOf_[b]} * 256 + t]);
            }
            start = known;
        } else {
            start = moves(singleClass_[b]);
            // '$' can match at the initial state right before a line separator.
            if ((b == '\r' || b == '\n') && tailNext_[init] != kNone) start = true;
        }
        startBytes_[b] = start;
        any = any || start;
    }
    startsNowhere_ = !any && !startsAnywhere_;
}
