// TRE_DFA: subset construction, breadth-first in creation order, and the lookup tables.
#include "regex/dfa.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <map>
#include <string>
#include <unordered_map>

#include "sjis/sjis.h"

namespace {

// Largest lookup table (states x classes) we build; beyond it the pattern is refused.
constexpr size_t kMaxTableCells = size_t{32} << 20;
// Largest table whose accept-forever states are looked for, and the most bytes a guard may hold.
constexpr size_t kMaxForeverCells = size_t{1} << 18;
constexpr size_t kMaxGuardBytes = 32;

// Every bit of a member must reach the low bits that pick a bucket: sets that differ only in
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

uint64_t HashSet(const std::vector<int32_t>& set) {
    uint64_t h = set.size();
    for (int32_t m : set) h = (std::rotl(h, 5) ^ static_cast<uint32_t>(m)) * 0x9E3779B97F4A7C15ull;
    return Mix(h);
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
    BuildForever();
    BuildLineRejects();
    // The automaton is self-contained from here on.
    setPool_ = {};
    setStart_ = {};
    byHash_.clear();
    closureWork_ = {};
    mark_ = {};
    groupOfRange_ = {};
    emptyStart_ = {};
    emptyTargets_ = {};
    nfa_ = nullptr;
}

// A stamp per NFA state tells which set holds it, so sets stay plain sorted lists: in big
// automata they hold a few members among thousands of NFA states.
void TRE_DFA::NewStamp() {
    if (++stamp_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        stamp_ = 1;
    }
}

void TRE_DFA::Closure(StateSet& set) {
    // One stack for every closure: they run for every group of every state.
    std::vector<int32_t>& work = closureWork_;
    work.clear();
    NewStamp();
    size_t kept = 0;
    for (int32_t m : set) {  // a target reached by several moves is listed once
        if (mark_[m] == stamp_) continue;
        mark_[m] = stamp_;
        set[kept++] = m;
        work.push_back(m);
    }
    set.resize(kept);
    while (!work.empty()) {
        const int32_t i = work.back();
        work.pop_back();
        work_ += 1 + nfa_->States[i].size();
        for (uint32_t k = emptyStart_[i]; k < emptyStart_[i + 1]; ++k) {
            const int32_t target = emptyTargets_[k];
            if (mark_[target] != stamp_) {
                mark_[target] = stamp_;
                set.push_back(target);
                work.push_back(target);
            }
        }
    }
    std::sort(set.begin(), set.end());
    work_ += set.size();
}

int32_t TRE_DFA::FindOrAddState(const StateSet& set) {
    work_ += set.size();  // hashing and comparing walk the whole set
    const uint64_t h = HashSet(set);
    for (auto [it, end] = byHash_.equal_range(h); it != end; ++it)
        if (std::equal(set.begin(), set.end(), setPool_.begin() + setStart_[it->second],
                       setPool_.begin() + setStart_[it->second + 1]))
            return it->second;
    // The work bound is also checked here, not only after each state: one state with thousands
    // of moves to big new sets would otherwise pool them all before the check.
    if (States.size() >= kMaxStates || work_ > kMaxWork)
        throw ERegExpParser(re_msg::TooComplex(), ErrorPos());
    DFAState state;
    state.Accepting = std::binary_search(set.begin(), set.end(), nfa_->FinalState) ? 0xFFFF : 0;
    States.push_back(std::move(state));
    setPool_.insert(setPool_.end(), set.begin(), set.end());
    setStart_.push_back(setPool_.size());
    const int32_t id = static_cast<int32_t>(States.size() - 1);
    byHash_.emplace(h, id);
    return id;
}

void TRE_DFA::BuildStates() {
    const size_t n = nfa_->States.size();
    mark_.assign(n, 0);
    stamp_ = 0;
    byHash_.clear();
    States.clear();
    setPool_.clear();
    setStart_.assign(1, 0);

    // Moves are grouped by their range; every distinct range of the NFA gets a number once, so
    // grouping a state's moves needs no lookup by key. Closures follow only the empty
    // transitions, listed apart: a state of a class has one transition per range of it.
    std::vector<uint32_t> rangeStart(n + 1, 0);  // NFA state -> its first entry in rangeId
    std::vector<uint32_t> rangeId;
    emptyStart_.assign(n + 1, 0);
    emptyTargets_.clear();
    {
        std::unordered_map<uint32_t, uint32_t> idOf;
        for (size_t i = 0; i < n; ++i) {
            rangeStart[i] = static_cast<uint32_t>(rangeId.size());
            emptyStart_[i] = static_cast<uint32_t>(emptyTargets_.size());
            for (const NFATransition& t : nfa_->States[i]) {
                const uint32_t key = (uint32_t{t.lo} << 16) | t.hi;
                rangeId.push_back(
                    idOf.emplace(key, static_cast<uint32_t>(idOf.size())).first->second);
                if (t.IsEmpty()) emptyTargets_.push_back(t.target);
            }
        }
        rangeStart[n] = static_cast<uint32_t>(rangeId.size());
        emptyStart_[n] = static_cast<uint32_t>(emptyTargets_.size());
        groupOfRange_.assign(idOf.size(), 0);
    }

    StateSet initial{nfa_->EntryState};
    Closure(initial);
    InitialState = FindOrAddState(initial);

    struct Group {
        uint16_t lo, hi;
        uint32_t range;
        StateSet targets;
    };
    std::vector<Group> groups;  // kept across states so that their lists keep their room
    std::vector<DFATransition> made;
    for (size_t d = 0; d < States.size(); ++d) {
        States[d].Marked = 0xFFFF;
        size_t nGroups = 0;
        // groupOfRange_ holds 1 + the group's index for ranges met in this state, 0 otherwise.
        for (size_t m = setStart_[d]; m < setStart_[d + 1]; ++m) {
            const int32_t i = setPool_[m];
            const auto& list = nfa_->States[i];
            work_ += 1 + list.size();
            for (size_t k = list.size(); k-- > 0;) {  // most recent first
                const NFATransition& t = list[k];
                if (t.IsEmpty()) continue;
                const uint32_t range = rangeId[rangeStart[i] + k];
                uint32_t& slot = groupOfRange_[range];
                if (slot == 0) {
                    if (nGroups == groups.size()) groups.emplace_back();
                    Group& group = groups[nGroups];
                    group.lo = t.lo;
                    group.hi = t.hi;
                    group.range = range;
                    group.targets.clear();
                    slot = static_cast<uint32_t>(++nGroups);
                }
                groups[slot - 1].targets.push_back(t.target);
            }
        }
        // Groups were put at the front of their list, so the newest comes first.
        made.clear();
        for (size_t g = nGroups; g-- > 0;) {
            Group& group = groups[g];
            groupOfRange_[group.range] = 0;
            Closure(group.targets);
            made.push_back(DFATransition{group.lo, group.hi, FindOrAddState(group.targets)});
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
        std::stable_sort(
            s.Transitions.begin(), s.Transitions.end(),
            [](const DFATransition& a, const DFATransition& b) { return a.lo < b.lo; });
    }
}

size_t TRE_DFA::TransitionCount() const {
    size_t n = 0;
    for (const DFAState& s : States) n += s.Transitions.size();
    return n;
}

size_t TRE_DFA::MemoryBytes() const {
    size_t n = sizeof(*this) + States.capacity() * sizeof(DFAState);
    for (const DFAState& s : States) n += s.Transitions.capacity() * sizeof(DFATransition);
    n += flags_.capacity() * sizeof(uint8_t);
    n += (guardOf_[0].capacity() + guardOf_[1].capacity()) * sizeof(uint16_t);
    n += guards_.capacity() * 256;
    n += (headNext_.capacity() + tailNext_.capacity() + table_.capacity()) * sizeof(int32_t);
    n += rows_.capacity() * sizeof(uint16_t);
    n += pairRejects_.capacity() * sizeof(uint64_t);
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
    flags_.assign(nStates, 0);
    headNext_.assign(nStates, kNone);
    tailNext_.assign(nStates, kNone);

    // Elementary intervals of the text codes: cut at every range boundary.
    // The same few ranges recur in every state, so the cuts are marked in a bitmap of the code
    // space rather than listed and sorted.
    constexpr uint32_t kCodes = TRE_NFA::kMaxTextCode + 1;
    std::vector<uint64_t> cutAt((uint32_t{0x10000} >> 6) + 1, 0);
    auto markCut = [&](uint32_t code) { cutAt[code >> 6] |= uint64_t{1} << (code & 63); };
    markCut(0);
    markCut(kCodes);
    for (size_t s = 0; s < nStates; ++s) {
        flags_[s] = States[s].Accepting != 0 ? kAccepting : 0;
        for (const DFATransition& t : States[s].Transitions) {
            if (t.lo == LineHeadCode && t.hi == LineHeadCode) {
                headNext_[s] = t.target;
            } else if (t.lo == LineTailCode && t.hi == LineTailCode) {
                tailNext_[s] = t.target;
            } else {
                markCut(t.lo);
                markCut(uint32_t{t.hi} + 1);
            }
        }
    }
    std::vector<uint32_t> cuts;
    for (size_t w = 0; w < cutAt.size(); ++w)
        for (uint64_t bits = cutAt[w]; bits; bits &= bits - 1)
            cuts.push_back(
                static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
    const size_t nIntervals = cuts.size() - 1;
    auto intervalOf = [&](uint32_t code) {
        return static_cast<size_t>(std::upper_bound(cuts.begin(), cuts.end(), code) - cuts.begin() -
                                   1);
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
            // No text yields codes from 0xFD00 up: they share the class of code 0, which never
            // moves.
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
            if (std::equal(row.begin(), row.end(),
                           rows_.begin() + static_cast<std::ptrdiff_t>(r * 256))) {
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
            forEachInterval(
                t, [&](size_t k) { table_[s * classes_ + classOfInterval[k]] = t.target; });
        }
    }
}

void TRE_DFA::BuildStartBytes() {
    const int32_t init = InitialState;
    startsAnywhere_ = IsAccepting(init);
    auto moves = [&](uint16_t cls) {
        return table_[static_cast<size_t>(init) * classes_ + cls] != kNone;
    };
    // Whether some second byte moves the initial state, per shared row.
    std::vector<int8_t> rowMoves(rows_.size() / 256, -1);
    bool any = false;
    for (int b = 1; b < 256; ++b) {
        bool start;
        if (sjis::IsLeadByte(static_cast<unsigned char>(b))) {
            int8_t& known = rowMoves[rowOf_[b]];
            if (known < 0) {
                known = 0;
                for (size_t t = 0; t < 256 && !known; ++t)
                    known = moves(rows_[size_t{rowOf_[b]} * 256 + t]);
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

// A line's only start is its head. The search there runs from the head state; if that state
// neither accepts nor stops in acceptance, and no character a byte can begin moves it, the line
// fails at once, unless '$' may match at the initial state (then every line matches).
void TRE_DFA::BuildLineRejects() {
    hasLineRejects_ = false;
    const int32_t init = InitialState;
    if (!startsNowhere_ || (HasLineTail && tailNext_[init] != kNone)) return;
    const int32_t head = HasLineHead ? headNext_[init] : init;
    if (head != kNone && (flags_[head] & (kAccepting | kForeverAnchored)) != 0) return;
    auto dead = [&](uint16_t cls) {
        return head == kNone || table_[static_cast<size_t>(head) * classes_ + cls] == kNone;
    };
    for (int b = 1; b < 256; ++b) {
        bool rejects = b != '\r' && b != '\n';
        if (rejects && sjis::IsLeadByte(static_cast<unsigned char>(b))) {
            // Any second byte, and the lead byte alone at the end of the text (class of t = 0).
            for (size_t t = 0; t < 256 && rejects; ++t)
                rejects = dead(rows_[size_t{rowOf_[b]} * 256 + t]);
        } else if (rejects) {
            rejects = dead(singleClass_[b]);
        }
        lineRejects_[b] = rejects;
        // A lead byte some second byte gets past: which second bytes do not.
        if (!rejects && sjis::IsLeadByte(static_cast<unsigned char>(b)))
            for (size_t t = 1; t < 256; ++t)
                if (dead(rows_[size_t{rowOf_[b]} * 256 + t]))
                    pairRejects_[static_cast<size_t>(b) * 4 + t / 64] |= uint64_t{1} << (t % 64);
    }
    hasLineRejects_ = true;
}

void TRE_DFA::BuildForever() {
    const size_t nStates = States.size();
    guards_.assign(1, {});  // entry 0: no guard
    guardOf_[0].assign(nStates, 0);
    guardOf_[1].assign(nStates, 0);
    // The analysis walks the whole table a few times at most; giant automata go without it.
    if (table_.size() > kMaxForeverCells) return;

    // The bytes by which each class can appear in a text: a single byte as itself, a pair by its
    // second byte (a lead byte ending the text by itself). Code 0 and codes from 0xFD00 up never
    // come from a text.
    using Bytes = std::bitset<256>;
    std::vector<Bytes> classBytes(classes_);
    for (int b = 1; b < 256; ++b)
        if (!sjis::IsLeadByte(static_cast<unsigned char>(b))) classBytes[singleClass_[b]].set(b);
    for (int lead = 1; lead < 256; ++lead) {
        if (!sjis::IsLeadByte(static_cast<unsigned char>(lead))) continue;
        const uint16_t* row = &rows_[size_t{rowOf_[lead]} * 256];
        for (int second = 0; second < 256; ++second)
            classBytes[row[second]].set(second == 0 ? lead : second);
    }

    for (const bool anchored : {false, true}) {
        // Candidates: states where the text may end in a match at its end.
        std::vector<uint8_t> in(nStates, 0);
        for (size_t s = 0; s < nStates; ++s)
            in[s] = IsAccepting(static_cast<int32_t>(s)) || (anchored && tailNext_[s] != kNone);
        // A candidate's guard: the bytes of every class that takes it, or a candidate it reaches,
        // out of the candidates. Grown along reversed moves until nothing changes; a guard of many
        // bytes would almost never let a run stop, and is given up (all bytes).
        std::vector<Bytes> guard(nStates);
        std::vector<std::vector<int32_t>> from(nStates);
        for (size_t s = 0; s < nStates; ++s) {
            if (!in[s]) continue;
            for (size_t c = 0; c < classes_; ++c) {
                if (classBytes[c].none()) continue;
                const int32_t t = table_[s * classes_ + c];
                if (t == kNone || !in[t])
                    guard[s] |= classBytes[c];
                else if (static_cast<size_t>(t) != s)
                    from[t].push_back(static_cast<int32_t>(s));
            }
            if (guard[s].count() > kMaxGuardBytes) guard[s].set();
        }
        std::vector<int32_t> work;
        for (size_t s = 0; s < nStates; ++s)
            if (in[s] && guard[s].any()) work.push_back(static_cast<int32_t>(s));
        while (!work.empty()) {
            const int32_t t = work.back();
            work.pop_back();
            for (const int32_t s : from[t]) {
                Bytes grown = guard[s] | guard[t];
                if (grown.count() > kMaxGuardBytes) grown.set();
                if (grown == guard[s]) continue;
                guard[s] = grown;
                work.push_back(s);
            }
        }
        std::map<std::string, uint16_t> known;
        for (size_t s = 0; s < nStates; ++s) {
            if (!in[s] || guard[s].all()) continue;
            flags_[s] |= anchored ? kForeverAnchored : kForeverPlain;
            if (guard[s].none()) continue;
            const std::string key = guard[s].to_string();
            auto [it, fresh] = known.emplace(key, static_cast<uint16_t>(guards_.size()));
            if (fresh) {
                std::array<uint8_t, 256> bytes{};
                for (int b = 0; b < 256; ++b) bytes[b] = guard[s].test(b);
                guards_.push_back(bytes);
            }
            guardOf_[anchored][s] = it->second;
        }
    }
}
