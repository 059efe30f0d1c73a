// TRegularExpression, TMatchCORE and TAWKStr: the pattern cache and the matchers.
#include "regex/awkstr.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "sjis/sjis.h"

// ---- TRegularExpression --------------------------------------------------------------------

TRegularExpression::TRegularExpression() : FPreProcessor(std::make_unique<TREPreProcessor>()) {
    FCache.push_back(CacheEntry{std::string(), nullptr});
    FCacheIndex = 0;
    Compile(std::string());
}

TRegularExpression::~TRegularExpression() = default;

void TRegularExpression::SetRegExp(const std::string& text) {
    FPreProcessor->SetSource(text);
    FPreProcessor->Process();
    const std::string key = FPreProcessor->Output();
    try {
        FCacheIndex = -1;
        for (size_t i = 0; i < FCache.size(); ++i) {
            if (FCache[i].Key == key) {
                FCacheIndex = static_cast<int32_t>(i);
                break;
            }
        }
        if (FCacheIndex < 0) {
            if (FCache.size() >= static_cast<size_t>(FCacheSize)) FCache.pop_back();
            FCache.insert(FCache.begin() + 1, CacheEntry{key, nullptr});
            FCacheIndex = 1;
            Compile(key);
            // The older automata leave, oldest first, until the cache is within its bytes.
            while (FCache.size() > 2 && CacheBytes() > static_cast<size_t>(FCacheBytes))
                FCache.pop_back();
        }
        FRegExp = text;
    } catch (...) {
        FCacheIndex = 0;
        FRegExp.clear();
        throw;
    }
}

size_t TRegularExpression::CacheBytes() const {
    size_t n = 0;
    for (const CacheEntry& entry : FCache)
        if (entry.Dfa) n += entry.Dfa->MemoryBytes();
    return n;
}

void TRegularExpression::Compile(const std::string& text) {
    try {
        TREParser parser(text);
        parser.Run();
        TRE_NFA nfa(parser, LineTailCode(), LineHeadCode());
        nfa.Run();
        auto dfa = std::make_shared<TRE_DFA>(nfa);
        dfa->Run();
        FCache[FCacheIndex].Dfa = std::move(dfa);
        ++CompileCount_;
    } catch (...) {
        FCache.erase(FCache.begin() + FCacheIndex);
        FCacheIndex = 0;
        throw;
    }
}

// ---- matchers --------------------------------------------------------------------------------

namespace {

// How the automaton moves: by lookup table (the normal way) or by walking the sorted lists.
// The list walk is the reference: it tries every position, with no shortcuts.
struct TableSteps {
    static constexpr bool kSkipPositions = true;
    static constexpr bool kStopForever = true;
    const TRE_DFA& dfa;
    int32_t Next(int32_t s, uint16_t code) const { return dfa.Step(s, code); }
    // A character looked up once for many states: its class.
    uint16_t By(uint16_t code) const { return dfa.ClassOf(code); }
    int32_t NextBy(int32_t s, uint16_t cls) const { return dfa.StepByClass(s, cls); }
    int32_t Head(int32_t s) const { return dfa.HeadNext(s); }
    int32_t Tail(int32_t s) const { return dfa.TailNext(s); }
};
struct ListSteps {
    static constexpr bool kSkipPositions = false;
    static constexpr bool kStopForever = false;
    const TRE_DFA& dfa;
    int32_t Next(int32_t s, uint16_t code) const {
        return code == 0 ? TRE_DFA::kNone : dfa.NextState(s, code);
    }
    uint16_t By(uint16_t code) const { return code; }
    int32_t NextBy(int32_t s, uint16_t code) const { return Next(s, code); }
    int32_t Head(int32_t s) const { return dfa.NextState(s, dfa.LineHeadCode); }
    int32_t Tail(int32_t s) const { return dfa.NextState(s, dfa.LineTailCode); }
};

// When a search that tries one start after another follows every run at once instead.
enum class TSwitch : uint8_t {
    Never,   // the reference: one run per start, to the end
    Costly,  // once the runs have read a few times the text
    AtOnce,  // from the first start on (tests)
};

enum class TFound : uint8_t { No, Yes, Cancelled };

// What following every run at once needs, kept per thread so that a search allocates only when
// it meets a bigger automaton than before.
struct TRunSets {
    struct Run {
        int32_t state;
        const char* start;
    };
    // Two stamps per automaton state: whether a state holds an open run, and whether it holds
    // one of the best start's runs, at the position stamped.
    std::vector<uint32_t> seen;
    uint32_t stamp = 0;
    std::vector<Run> open, openNext;
    std::vector<int32_t> best, bestNext;

    void Fit(size_t states) {
        if (seen.size() < 2 * states) seen.resize(2 * states, 0);
    }
    uint32_t NextStamp() {
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0);
            stamp = 1;
        }
        return stamp;
    }
};

TRunSets& RunSets() {
    thread_local TRunSets sets;
    return sets;
}

// One search over text [begin, end): end is the first NUL or the end of the view. kOneLine: the
// text is one line (no LF), end is the end of the view, and a NUL is taken as the end where a
// run meets it; the first NUL is looked for only when a search needs the true end.
template <class Steps, bool kOneLine = false>
class Search {
public:
    Search(const Steps& steps, const TRE_DFA& dfa, const char* begin, const char* end,
           unsigned char sep, TSwitch when, const std::atomic<bool>* cancel)
        : steps_(steps),
          dfa_(dfa),
          begin_(begin),
          end_(end),
          sep_(sep),
          switchAt_(SwitchAt(when, begin, end)),
          cancel_(cancel) {}

    // The character at p, moving p past it; 0 at the end without moving. A lead byte that is the
    // last byte of the text is a character of its own (lead * 256).
    uint16_t Read(const char*& p) const {
        if (p == end_) return 0;
        const unsigned char b = static_cast<unsigned char>(*p);
        if (kOneLine && b == 0) return 0;
        if (sjis::kLeadBytes[b]) {
            if (p + 1 == end_ || (kOneLine && p[1] == 0)) {
                ++p;
                return static_cast<uint16_t>(b << 8);
            }
            const unsigned char t = static_cast<unsigned char>(p[1]);
            p += 2;
            return static_cast<uint16_t>((b << 8) | t);
        }
        ++p;
        return b;
    }

    const char* Advance(const char* p) const {
        return (sjis::kLeadBytes[static_cast<unsigned char>(*p)] && p + 1 < end_) ? p + 2 : p + 1;
    }

    // A run from state at p: the end of the longest match it finds, or nullptr. With tail, '$'
    // is tried where the automaton stops.
    //
    // In an accept-forever state whose guard the rest of the text passes, the run stops: it would
    // go on to the end of the text and match there. One look a run; a failed one walks on.
    const char* Run(const char* p, int32_t state, bool tail) const {
        const char* const from = p;
        const char* result = nullptr;
        int32_t prev = state;
        uint16_t ch = 0;
        uint8_t forever = !Steps::kStopForever ? 0
                          : tail               ? TRE_DFA::kForeverAnchored
                                               : TRE_DFA::kForeverPlain;
        while (true) {
            const uint8_t flags = dfa_.Flags(state);
            if (flags & TRE_DFA::kAccepting) result = p;
            if (flags & forever) {
                if (kOneLine) FixEnd(p);
                if (Unguarded(p, dfa_.ForeverGuard(state, tail))) {
                    walked_ += static_cast<size_t>(p - from);
                    return end_;
                }
                forever = 0;
            }
            prev = state;
            ch = Read(p);
            state = ch == 0 ? TRE_DFA::kNone : steps_.Next(prev, ch);
            if (state == TRE_DFA::kNone) break;
        }
        walked_ += static_cast<size_t>(p - from);
        // '$' matches only where the automaton stops, at the separator or the end of the text.
        if (tail && (ch == sep_ || ch == 0) && steps_.Tail(prev) != TRE_DFA::kNone)
            return ch == 0 ? p : p - 1;
        return result;
    }

    // Whether no byte of [p, end) is one of guard's (null: none is). A look remembers where it
    // found the first such byte, so the runs of later starts under the same guard do not read
    // the same bytes again.
    bool Unguarded(const char* p, const uint8_t* guard) const {
        if (guard == nullptr) return true;
        if (guard == lastGuard_ && p >= lastFrom_ && p <= lastHit_) return lastHit_ == end_;
        const unsigned char* q = reinterpret_cast<const unsigned char*>(p);
        const unsigned char* const e = reinterpret_cast<const unsigned char*>(end_);
        while (e - q >= 8 && !(guard[q[0]] | guard[q[1]] | guard[q[2]] | guard[q[3]] | guard[q[4]] |
                               guard[q[5]] | guard[q[6]] | guard[q[7]]))
            q += 8;
        while (q < e && !guard[*q]) ++q;
        walked_ += static_cast<size_t>(q - reinterpret_cast<const unsigned char*>(p));
        lastGuard_ = guard;
        lastFrom_ = p;
        lastHit_ = reinterpret_cast<const char*>(q);
        return q == e;
    }

    // The end of the longest match starting at p in the given state, or nullptr.
    const char* MatchFrom(const char* p, int32_t state) const {
        if (state == TRE_DFA::kNone) return nullptr;
        return Run(p, state, true);
    }

    const char* MatchLineHead(const char* p, int32_t state) const {
        if (!dfa_.HasLineHead) return MatchFrom(p, state);
        const char* r1 = MatchFrom(p, steps_.Head(state));
        if (r1 == nullptr) return nullptr;
        const char* r2 = MatchFrom(p, state);
        return (r2 != nullptr && r2 >= r1) ? r2 : r1;
    }

    TFound Plain(const char*& start, const char*& end) const {
        const int32_t init = dfa_.InitialState;
        if (begin_ == end_) {
            if (!dfa_.IsAccepting(init)) return TFound::No;
            start = end = begin_;
            return TFound::Yes;
        }
        if (Steps::kSkipPositions && dfa_.StartsNowhere()) return TFound::No;
        const bool* startBytes = dfa_.StartBytes();
        const bool anywhere = !Steps::kSkipPositions || dfa_.StartsAnywhere();
        for (const char* p = begin_; p < end_; p = Advance(p)) {
            if (!anywhere && !startBytes[static_cast<unsigned char>(*p)]) continue;
            if (ShouldSwitch()) return AllRuns(p, false, start, end);
            if (const char* matchEnd = Run(p, init, false)) {
                start = p;
                end = matchEnd;
                return TFound::Yes;
            }
        }
        return TFound::No;
    }

    // An anchored search of one line whose automaton starts nowhere but at a line head: with no
    // LF in the text, the line's start is the only one to try.
    TFound AnchoredLine(const char*& start, const char*& end) const {
        static_assert(kOneLine && Steps::kSkipPositions);
        const int32_t init = dfa_.InitialState;
        if (const char* r = MatchLineHead(begin_, init)) {
            start = begin_;
            end = r;
            return TFound::Yes;
        }
        if (dfa_.HasLineTail && steps_.Tail(init) != TRE_DFA::kNone) {
            FixEnd(begin_);
            start = end = end_;
            return TFound::Yes;
        }
        return TFound::No;
    }

    TFound Anchored(const char*& start, const char*& end) const {
        const int32_t init = dfa_.InitialState;
        if (const char* r = MatchLineHead(begin_, init)) {
            start = begin_;
            end = r;
            return TFound::Yes;
        }
        // Only a line head after an LF can start a match when no character moves the initial
        // state: jump from LF to LF.
        const TFound found = Steps::kSkipPositions && dfa_.StartsNowhere()
                                 ? (dfa_.HasLineHead ? AfterLineFeeds(start, end) : TFound::No)
                                 : AnchoredFrom(start, end);
        if (found != TFound::No) return found;
        if (dfa_.HasLineTail && steps_.Tail(init) != TRE_DFA::kNone) {
            start = end = end_;
            return TFound::Yes;
        }
        return TFound::No;
    }

private:
    // A search that fails restarts at every position, so trying one start after another can cost
    // a long line its length squared. Once the runs have read a few times the text, the rest of
    // the search follows every run at once (AllRuns), which costs at most two steps per automaton
    // state and character; before that, one run at a time is faster on ordinary text, where runs
    // end after a character or two.
    static size_t SwitchAt(TSwitch when, const char* begin, const char* end) {
        switch (when) {
            case TSwitch::Never:
                return SIZE_MAX;
            case TSwitch::AtOnce:
                return 0;
            case TSwitch::Costly:
                break;
        }
        return 4 * static_cast<size_t>(end - begin) + 256;
    }
    bool ShouldSwitch() const { return walked_ >= switchAt_; }

    TFound AfterLineFeeds(const char*& start, const char*& end) const {
        for (const char* p = begin_; (p = Find(p, '\n')) != nullptr; ++p) {
            if (!IsBoundary(p)) continue;
            if (ShouldSwitch()) return AllRuns(p, true, start, end);
            if (const char* r = MatchLineHead(p + 1, dfa_.InitialState)) {
                start = p + 1;
                end = r;
                return TFound::Yes;
            }
        }
        return TFound::No;
    }

    TFound AnchoredFrom(const char*& start, const char*& end) const {
        const int32_t init = dfa_.InitialState;
        const bool* startBytes = dfa_.StartBytes();
        const bool anywhere = !Steps::kSkipPositions || dfa_.StartsAnywhere();
        for (const char* p = begin_; p < end_; p = Advance(p)) {
            if (ShouldSwitch()) return AllRuns(p, true, start, end);
            const unsigned char b = static_cast<unsigned char>(*p);
            if (anywhere || startBytes[b]) {
                if (const char* r = MatchFrom(p, init)) {
                    start = p;
                    end = r;
                    return TFound::Yes;
                }
            }
            if (b == '\n' && dfa_.HasLineHead) {
                if (const char* r = MatchLineHead(p + 1, init)) {
                    start = p + 1;
                    end = r;
                    return TFound::Yes;
                }
            }
        }
        return TFound::No;
    }

    // The rest of the search from p (a character's first byte, where one run after another would
    // try its next start) with every run followed at once, one character at a time. Each start
    // that may begin a match opens a run from the initial state, and a line head (after an LF,
    // when anchored) one from its head state too: the runs a search by starts would make, in the
    // order of their starts. The automaton is deterministic, so two runs in the same state at the
    // same position go on alike; of two runs that have found nothing yet, only the earlier start
    // is kept, and the open runs are at most one per state. Once a run finds a match, its start
    // is the best so far: later starts are dropped and no new run opens, but the earlier open
    // runs go on, since one of them may still match and win by its start. The best start's own
    // runs go on apart (at most one per state too) to find its longest end. The search ends when
    // the best start's runs have ended and no earlier run is open, or at the end of the text.
    // The answer is the search by starts' own, '$' and line heads included.
    TFound AllRuns(const char* p, bool anchored, const char*& start, const char*& end) const {
        TRunSets& sets = RunSets();
        const size_t states = dfa_.States.size();
        sets.Fit(states);
        std::vector<TRunSets::Run>& open = sets.open;
        std::vector<TRunSets::Run>& openNext = sets.openNext;
        std::vector<int32_t>& best = sets.best;
        std::vector<int32_t>& bestNext = sets.bestNext;
        // At most one open run per state: never reallocated while the search goes on.
        open.reserve(states + 1);
        openNext.reserve(states + 1);
        uint32_t* const seen = sets.seen.data();
        open.clear();
        best.clear();
        const char* bestStart = nullptr;
        const char* bestEnd = nullptr;

        const int32_t init = dfa_.InitialState;
        const int32_t headInit = dfa_.HasLineHead && anchored ? steps_.Head(init) : TRE_DFA::kNone;
        const bool* startBytes = dfa_.StartBytes();
        const bool anywhere = !Steps::kSkipPositions || dfa_.StartsAnywhere();
        bool lineHead = false;  // p follows an LF of an anchored search with '^'
        uint32_t stamp = sets.NextStamp();
        // The first open run in an accepting state at p, or none (SIZE_MAX).
        size_t accepting = SIZE_MAX;
        // A new run into state at p: kept unless an earlier start is there.
        auto open1 = [&](int32_t state, const char* from) {
            if (state == TRE_DFA::kNone || seen[2 * state] == stamp) return;
            seen[2 * state] = stamp;
            if (accepting == SIZE_MAX && dfa_.IsAccepting(state)) accepting = open.size();
            open.push_back({state, from});
        };
        // The open runs of start from on become the best start's; later starts are dropped.
        auto makeBest = [&](size_t first, const char* at) {
            const char* const from = open[first].start;
            while (first > 0 && open[first - 1].start == from) --first;
            best.clear();
            for (size_t k = first; k < open.size() && open[k].start == from; ++k) {
                const int32_t state = open[k].state;
                if (state == TRE_DFA::kNone) continue;  // a run that ended in its match
                seen[2 * state + 1] = stamp;
                best.push_back(state);
            }
            open.resize(first);
            if (accepting >= first) accepting = SIZE_MAX;
            bestStart = from;
            bestEnd = at;
        };

        size_t work = 0, nextLook = kCancelEvery;
        for (;;) {
            if (bestStart == nullptr) {
                if (p < end_ && (anywhere || startBytes[static_cast<unsigned char>(*p)]))
                    open1(init, p);
                if (lineHead) {
                    open1(headInit, p);
                    open1(init, p);
                }
            }
            if (accepting != SIZE_MAX) makeBest(accepting, p);
            for (const int32_t s : best)
                if (dfa_.IsAccepting(s)) bestEnd = p;
            if (open.empty() && (bestStart != nullptr ? best.empty() : p == end_)) break;

            work += 1 + open.size() + best.size();
            if (work >= nextLook) {
                nextLook = work + kCancelEvery;
                if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed))
                    return TFound::Cancelled;
            }

            const char* const at = p;
            const uint16_t ch = Read(p);
            // Where the automaton stops, '$' may match: before the separator or at the end.
            const bool tailHere = anchored && (ch == sep_ || ch == 0);
            const auto by = steps_.By(ch);  // the character as every run steps on it
            stamp = sets.NextStamp();
            bestNext.clear();
            for (const int32_t s : best) {
                const int32_t to = ch == 0 ? TRE_DFA::kNone : steps_.NextBy(s, by);
                if (to == TRE_DFA::kNone) {
                    if (tailHere && steps_.Tail(s) != TRE_DFA::kNone) bestEnd = at;
                } else if (seen[2 * to + 1] != stamp) {
                    seen[2 * to + 1] = stamp;
                    bestNext.push_back(to);
                }
            }
            best.swap(bestNext);
            // Each open run leaves at most one behind it: openNext is sized once, then written
            // without a check of room or a call per run.
            openNext.resize(open.size());
            TRunSets::Run* const out = openNext.data();
            size_t kept = 0;
            size_t stoppedAt = SIZE_MAX;  // the first open run that ends in a match of '$'
            for (const TRunSets::Run& r : open) {
                const int32_t to = ch == 0 ? TRE_DFA::kNone : steps_.NextBy(r.state, by);
                if (to != TRE_DFA::kNone) {
                    if (seen[2 * to] == stamp) continue;
                    seen[2 * to] = stamp;
                    if (accepting == SIZE_MAX && dfa_.IsAccepting(to)) accepting = kept;
                    out[kept++] = {to, r.start};
                } else if (stoppedAt == SIZE_MAX && tailHere &&
                           steps_.Tail(r.state) != TRE_DFA::kNone) {
                    // Runs of its start that go on stay with it; put it in place of its start.
                    stoppedAt = kept;
                    out[kept++] = {TRE_DFA::kNone, r.start};
                }
            }
            openNext.resize(kept);
            open.swap(openNext);
            if (stoppedAt != SIZE_MAX) makeBest(stoppedAt, at);
            lineHead = anchored && headInit != TRE_DFA::kNone && ch == '\n';
            if (ch == 0) {
                if (bestStart == nullptr) return TFound::No;
                break;
            }
        }
        if (bestStart == nullptr) return TFound::No;
        start = bestStart;
        end = bestEnd;
        return TFound::Yes;
    }

    // Steps of a search that follows every run between two looks at the cancel flag.
    static constexpr size_t kCancelEvery = size_t{1} << 16;

    // The text ends at its first NUL: from p on, since a run reads no NUL before it stops.
    void FixEnd(const char* p) const {
        if (endFixed_) return;
        endFixed_ = true;
        if (const void* nul = std::memchr(p, 0, static_cast<size_t>(end_ - p)))
            end_ = static_cast<const char*>(nul);
    }

    const char* Find(const char* from, char c) const {
        return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end_ - from)));
    }
    // Whether p starts a character: the lead-valued bytes right before it pair up, counting back
    // to the text's start or to a byte that can only end a character.
    bool IsBoundary(const char* p) const {
        size_t run = 0;
        for (const char* q = p; q > begin_ && sjis::kLeadBytes[static_cast<unsigned char>(q[-1])];
             --q)
            ++run;
        return run % 2 == 0;
    }

    const Steps& steps_;
    const TRE_DFA& dfa_;
    const char* begin_;
    mutable const char* end_;
    mutable bool endFixed_ = !kOneLine;
    unsigned char sep_;
    size_t switchAt_;  // the bytes read by runs from which all runs are followed at once
    const std::atomic<bool>* cancel_;
    mutable size_t walked_ = 0;  // bytes read by the runs so far
    // The last look at a guard: from where, and the first of its bytes found (end_: none).
    mutable const uint8_t* lastGuard_ = nullptr;
    mutable const char* lastFrom_ = nullptr;
    mutable const char* lastHit_ = nullptr;
};

const char* TextEnd(std::string_view text) {
    const void* nul = std::memchr(text.data(), 0, text.size());
    return nul ? static_cast<const char*>(nul) : text.data() + text.size();
}

template <class Steps>
TFound RunMatcher(const TRE_DFA& dfa, bool anchored, unsigned char sep, std::string_view text,
                  TSwitch when, const std::atomic<bool>* cancel, size_t& start, size_t& end,
                  bool oneLine = false) {
    // The search takes a null pointer for "no match", and memchr must never be given one: an
    // empty view without data becomes an empty text with an address.
    if (text.data() == nullptr) text = std::string_view("", 0);
    const Steps steps{dfa};
    // Most quote patterns begin at a line head: a line that does not start one is answered
    // after a step or two, without a look for its first NUL or for LFs.
    if constexpr (Steps::kSkipPositions) {
        if (oneLine && anchored && dfa.StartsNowhere()) {
            const Search<Steps, true> search(steps, dfa, text.data(), text.data() + text.size(),
                                             sep, when, cancel);
            const char *s = nullptr, *e = nullptr;
            const TFound found = search.AnchoredLine(s, e);
            if (found == TFound::Yes) {
                start = static_cast<size_t>(s - text.data());
                end = static_cast<size_t>(e - text.data());
            }
            return found;
        }
    }
    const Search<Steps> search(steps, dfa, text.data(), TextEnd(text), sep, when, cancel);
    const char *s = nullptr, *e = nullptr;
    const TFound found = anchored ? search.Anchored(s, e) : search.Plain(s, e);
    if (found == TFound::Yes) {
        start = static_cast<size_t>(s - text.data());
        end = static_cast<size_t>(e - text.data());
    }
    return found;
}

}  // namespace

// ---- TMatchCORE ------------------------------------------------------------------------------

namespace {
unsigned char SeparatorByte(TMatchCORE_LineSeparator sep) {
    return sep == mcls_LF ? '\n' : '\r';
}
}  // namespace

bool TMatchCORE::MatchPlain(std::string_view text, size_t& start, size_t& end) const {
    return RunMatcher<TableSteps>(CurrentDFA(), false, SeparatorByte(FLineSeparator), text,
                                  TSwitch::Costly, nullptr, start, end) == TFound::Yes;
}

bool TMatchCORE::MatchAnchored(std::string_view text, size_t& start, size_t& end) const {
    return RunMatcher<TableSteps>(CurrentDFA(), true, SeparatorByte(FLineSeparator), text,
                                  TSwitch::Costly, nullptr, start, end) == TFound::Yes;
}

// ---- TAWKStr ---------------------------------------------------------------------------------

TAWKStr::TAWKStr() {
    FPreProcessor->FuzzyCharDics.push_back(&FuzzyCharDic());
    FMatcher = TMatcher::Plain;
}

void TAWKStr::SetRegExp(const std::string& text) {
    TMatchCORE::SetRegExp(text);
    const TRE_DFA& dfa = CurrentDFA();
    FMatcher = (dfa.HasLineHead || dfa.HasLineTail) ? TMatcher::Anchored : TMatcher::Plain;
}

void TAWKStr::SetUseFuzzyCharDic(bool on) {
    FPreProcessor->UseFuzzyCharDic = on;
    SetRegExp(FRegExp);
}

void TAWKStr::SetUseSynonymDic(bool on) {
    FPreProcessor->UseSynonymDic = on;
    SetRegExp(FRegExp);
}

namespace {
int32_t Report(TFound found, size_t s, size_t e, int32_t& start, int32_t& length) {
    if (found != TFound::Yes) {
        start = length = 0;
        return found == TFound::Cancelled ? -1 : 0;
    }
    start = static_cast<int32_t>(s) + 1;
    length = static_cast<int32_t>(e - s);
    return start;
}
}  // namespace

int32_t TAWKStr::Match(std::string_view text, int32_t& start, int32_t& length) const {
    return Match(text, start, length, nullptr);
}

int32_t TAWKStr::Match(std::string_view text, int32_t& start, int32_t& length,
                       const std::atomic<bool>* cancel) const {
    size_t s = 0, e = 0;
    const TFound found =
        RunMatcher<TableSteps>(CurrentDFA(), FMatcher == TMatcher::Anchored,
                               SeparatorByte(FLineSeparator), text, TSwitch::Costly, cancel, s, e);
    return Report(found, s, e, start, length);
}

int32_t TAWKStr::SearchLine(std::string_view line, int32_t& start, int32_t& length,
                            const std::atomic<bool>* cancel) const {
    size_t s = 0, e = 0;
    const TFound found = RunMatcher<TableSteps>(CurrentDFA(), FMatcher == TMatcher::Anchored,
                                                SeparatorByte(FLineSeparator), line,
                                                TSwitch::Costly, cancel, s, e, true);
    return Report(found, s, e, start, length);
}

int32_t TAWKStr::MatchByLists(std::string_view text, int32_t& start, int32_t& length) const {
    size_t s = 0, e = 0;
    const TFound found =
        RunMatcher<ListSteps>(CurrentDFA(), FMatcher == TMatcher::Anchored,
                              SeparatorByte(FLineSeparator), text, TSwitch::Never, nullptr, s, e);
    return Report(found, s, e, start, length);
}

int32_t TAWKStr::MatchAllRuns(std::string_view text, int32_t& start, int32_t& length) const {
    size_t s = 0, e = 0;
    const TFound found =
        RunMatcher<TableSteps>(CurrentDFA(), FMatcher == TMatcher::Anchored,
                               SeparatorByte(FLineSeparator), text, TSwitch::AtOnce, nullptr, s, e);
    return Report(found, s, e, start, length);
}

TAWKPattern TAWKStr::Pattern() const {
    TAWKPattern pattern;
    pattern.dfa_ = FCache[FCacheIndex].Dfa;
    pattern.anchored_ = FMatcher == TMatcher::Anchored;
    pattern.separator_ = FLineSeparator;
    return pattern;
}

int32_t TAWKPattern::Match(std::string_view text, int32_t& start, int32_t& length,
                           const std::atomic<bool>* cancel) const {
    size_t s = 0, e = 0;
    const TFound found = RunMatcher<TableSteps>(*dfa_, anchored_, SeparatorByte(separator_), text,
                                                TSwitch::Costly, cancel, s, e);
    return Report(found, s, e, start, length);
}

int32_t TAWKPattern::SearchLine(std::string_view line, int32_t& start, int32_t& length,
                                const std::atomic<bool>* cancel) const {
    size_t s = 0, e = 0;
    const TFound found = RunMatcher<TableSteps>(*dfa_, anchored_, SeparatorByte(separator_), line,
                                                TSwitch::Costly, cancel, s, e, true);
    return Report(found, s, e, start, length);
}
