// TRegularExpression, TMatchCORE and TAWKStr: the pattern cache and the matchers.
#include "regex/awkstr.h"

#include <algorithm>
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
        }
        FRegExp = text;
    } catch (...) {
        FCacheIndex = 0;
        FRegExp.clear();
        throw;
    }
}

void TRegularExpression::Compile(const std::string& text) {
    try {
        TREParser parser(text);
        parser.Run();
        TRE_NFA nfa(parser, LineTailCode(), LineHeadCode());
        nfa.Run();
        auto dfa = std::make_unique<TRE_DFA>(nfa);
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
    const TRE_DFA& dfa;
    int32_t Next(int32_t s, uint16_t code) const { return dfa.Step(s, code); }
    int32_t Head(int32_t s) const { return dfa.HeadNext(s); }
    int32_t Tail(int32_t s) const { return dfa.TailNext(s); }
};
struct ListSteps {
    static constexpr bool kSkipPositions = false;
    const TRE_DFA& dfa;
    int32_t Next(int32_t s, uint16_t code) const { return code == 0 ? TRE_DFA::kNone : dfa.NextState(s, code); }
    int32_t Head(int32_t s) const { return dfa.NextState(s, dfa.LineHeadCode); }
    int32_t Tail(int32_t s) const { return dfa.NextState(s, dfa.LineTailCode); }
};

// One search over text [begin, end): end is the first NUL or the end of the view.
template <class Steps>
class Search {
public:
    Search(const Steps& steps, const TRE_DFA& dfa, const char* begin, const char* end, unsigned char sep)
        : steps_(steps), dfa_(dfa), begin_(begin), end_(end), sep_(sep) {}

    // The character at p, moving p past it; 0 at the end without moving. A lead byte that is the
    // last byte of the text is a character of its own (lead * 256).
    uint16_t Read(const char*& p) const {
        if (p == end_) return 0;
        const unsigned char b = static_cast<unsigned char>(*p);
        if (sjis::kLeadBytes[b]) {
            if (p + 1 == end_) {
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

    // A search that fails restarts at every position, so a long line can cost its length squared.
    // Once the runs of a table-driven search have read more than a few times its text, the rest of
    // the search remembers, for each position, the last kSlots states in which runs that found
    // nothing passed there. The automaton is deterministic: a later run that reaches such a state
    // at that position would go on the same way and find nothing either, so it stops there with
    // what it found before. Runs from different starts soon fall into the same states, and each
    // then costs a few steps. The searches below come in two forms, kRemember false (the normal
    // one, which only counts) and true.
    static constexpr size_t kSlots = 4;
    struct Remembered {
        std::vector<int32_t> dead;                    // kSlots states per position
        std::vector<std::pair<size_t, int32_t>> path;  // the pairs of the current run
    };
    struct Memo {
        size_t walked = 0;              // bytes read by all runs so far
        Remembered* remembered = nullptr;  // once remembering
    };

    // Whether a search that counted so far should go on remembering.
    bool ShouldRemember(const Memo& memo) const {
        return Steps::kSkipPositions && memo.walked > 4 * static_cast<size_t>(end_ - begin_) + 256;
    }
    // Goes on with search(memo) remembering.
    template <class Fn>
    bool Remembering(Memo& memo, Fn search) const {
        Remembered remembered;
        remembered.dead.assign((static_cast<size_t>(end_ - begin_) + 1) * kSlots, TRE_DFA::kNone);
        memo.remembered = &remembered;
        return search(memo);
    }

    // A run from state at p: the end of the longest match it finds, or nullptr. With tail, '$'
    // is tried where the automaton stops.
    template <bool kRemember>
    const char* Run(const char* p, int32_t state, bool tail, Memo& memo) const {
        const char* const from = p;
        const char* result = nullptr;
        int32_t prev = state;
        uint16_t ch = 0;
        bool cut = false;
        if (kRemember) memo.remembered->path.clear();
        while (true) {
            if constexpr (kRemember) {
                const size_t at = static_cast<size_t>(p - begin_);
                const int32_t* slots = &memo.remembered->dead[at * kSlots];
                if (std::find(slots, slots + kSlots, state) != slots + kSlots) {
                    cut = true;
                    break;
                }
                memo.remembered->path.emplace_back(at, state);
            }
            if (dfa_.IsAccepting(state)) result = p;
            prev = state;
            ch = Read(p);
            state = ch == 0 ? TRE_DFA::kNone : steps_.Next(prev, ch);
            if (state == TRE_DFA::kNone) break;
        }
        memo.walked += static_cast<size_t>(p - from);
        // '$' matches only where the automaton stops, at the separator or the end of the text.
        if (!cut && tail && (ch == sep_ || ch == 0) && steps_.Tail(prev) != TRE_DFA::kNone)
            return ch == 0 ? p : p - 1;
        if (kRemember && result == nullptr) {
            for (const auto& [at, s] : memo.remembered->path) {
                int32_t* slots = &memo.remembered->dead[at * kSlots];
                if (std::find(slots, slots + kSlots, s) != slots + kSlots) continue;
                std::copy_backward(slots, slots + kSlots - 1, slots + kSlots);
                slots[0] = s;
            }
        }
        return result;
    }

    // The end of the longest match starting at p in the given state, or nullptr.
    template <bool kRemember = false>
    const char* MatchFrom(const char* p, int32_t state, Memo& memo) const {
        if (state == TRE_DFA::kNone) return nullptr;
        return Run<kRemember>(p, state, true, memo);
    }

    template <bool kRemember = false>
    const char* MatchLineHead(const char* p, int32_t state, Memo& memo) const {
        if (!dfa_.HasLineHead) return MatchFrom<kRemember>(p, state, memo);
        const char* r1 = MatchFrom<kRemember>(p, steps_.Head(state), memo);
        if (r1 == nullptr) return nullptr;
        const char* r2 = MatchFrom<kRemember>(p, state, memo);
        return (r2 != nullptr && r2 >= r1) ? r2 : r1;
    }

    bool Plain(const char*& start, const char*& end) const {
        const int32_t init = dfa_.InitialState;
        if (begin_ == end_) {
            if (!dfa_.IsAccepting(init)) return false;
            start = end = begin_;
            return true;
        }
        if (Steps::kSkipPositions && dfa_.StartsNowhere()) return false;
        Memo memo;
        return PlainFrom<false>(begin_, memo, start, end);
    }

    template <bool kRemember>
    bool PlainFrom(const char* p, Memo& memo, const char*& start, const char*& end) const {
        const int32_t init = dfa_.InitialState;
        const bool* startBytes = dfa_.StartBytes();
        const bool anywhere = !Steps::kSkipPositions || dfa_.StartsAnywhere();
        for (; p < end_; p = Advance(p)) {
            if (!anywhere && !startBytes[static_cast<unsigned char>(*p)]) continue;
            if (!kRemember && ShouldRemember(memo))
                return Remembering(
                    memo, [&](Memo& m) { return PlainFrom<true>(p, m, start, end); });
            if (const char* matchEnd = Run<kRemember>(p, init, false, memo)) {
                start = p;
                end = matchEnd;
                return true;
            }
        }
        return false;
    }

    bool Anchored(const char*& start, const char*& end) const {
        const int32_t init = dfa_.InitialState;
        Memo memo;
        if (const char* r = MatchLineHead(begin_, init, memo)) {
            start = begin_;
            end = r;
            return true;
        }
        if (Steps::kSkipPositions && dfa_.StartsNowhere()) {
            // Only a line head after an LF can start a match: jump from LF to LF.
            if (dfa_.HasLineHead && AfterLineFeeds<false>(begin_, memo, start, end)) return true;
        } else if (AnchoredFrom<false>(begin_, memo, start, end)) {
            return true;
        }
        if (dfa_.HasLineTail && steps_.Tail(init) != TRE_DFA::kNone) {
            start = end = end_;
            return true;
        }
        return false;
    }

private:
    template <bool kRemember>
    bool AfterLineFeeds(const char* p, Memo& memo, const char*& start, const char*& end) const {
        for (; (p = Find(p, '\n')) != nullptr; ++p) {
            if (!IsBoundary(p)) continue;
            if (!kRemember && ShouldRemember(memo))
                return Remembering(
                    memo, [&](Memo& m) { return AfterLineFeeds<true>(p, m, start, end); });
            if (const char* r = MatchLineHead<kRemember>(p + 1, dfa_.InitialState, memo)) {
                start = p + 1;
                end = r;
                return true;
            }
        }
        return false;
    }

    template <bool kRemember>
    bool AnchoredFrom(const char* p, Memo& memo, const char*& start, const char*& end) const {
        const int32_t init = dfa_.InitialState;
        const bool* startBytes = dfa_.StartBytes();
        const bool anywhere = !Steps::kSkipPositions || dfa_.StartsAnywhere();
        for (; p < end_; p = Advance(p)) {
            if (!kRemember && ShouldRemember(memo))
                return Remembering(
                    memo, [&](Memo& m) { return AnchoredFrom<true>(p, m, start, end); });
            const unsigned char b = static_cast<unsigned char>(*p);
            if (anywhere || startBytes[b]) {
                if (const char* r = MatchFrom<kRemember>(p, init, memo)) {
                    start = p;
                    end = r;
                    return true;
                }
            }
            if (b == '\n' && dfa_.HasLineHead) {
                if (const char* r = MatchLineHead<kRemember>(p + 1, init, memo)) {
                    start = p + 1;
                    end = r;
                    return true;
                }
            }
        }
        return false;
    }

    const char* Find(const char* from, char c) const {
        return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end_ - from)));
    }
    // Whether p starts a character: the lead-valued bytes right before it pair up, counting back
    // to the text's start or to a byte that can only end a character.
    bool IsBoundary(const char* p) const {
        size_t run = 0;
        for (const char* q = p; q > begin_ && sjis::kLeadBytes[static_cast<unsigned char>(q[-1])]; --q) ++run;
        return run % 2 == 0;
    }

    const Steps& steps_;
    const TRE_DFA& dfa_;
    const char* begin_;
    const char* end_;
    unsigned char sep_;
};

const char* TextEnd(std::string_view text) {
    const void* nul = std::memchr(text.data(), 0, text.size());
    return nul ? static_cast<const char*>(nul) : text.data() + text.size();
}

template <class Steps>
bool RunMatcher(const TRE_DFA& dfa, bool anchored, unsigned char sep, std::string_view text, size_t& start,
                size_t& end) {
    // The search takes a null pointer for "no match", and memchr must never be given one: an
    // empty view without data becomes an empty text with an address.
    if (text.data() == nullptr) text = std::string_view("", 0);
    const Steps steps{dfa};
    const Search<Steps> search(steps, dfa, text.data(), TextEnd(text), sep);
    const char *s = nullptr, *e = nullptr;
    const bool found = anchored ? search.Anchored(s, e) : search.Plain(s, e);
    if (found) {
        start = static_cast<size_t>(s - text.data());
        end = static_cast<size_t>(e - text.data());
    }
    return found;
}

}  // namespace

// ---- TMatchCORE ------------------------------------------------------------------------------

namespace {
unsigned char SeparatorByte(TMatchCORE_LineSeparator sep) { return sep == mcls_LF ? '\n' : '\r'; }
}  // namespace

bool TMatchCORE::MatchPlain(std::string_view text, size_t& start, size_t& end) const {
    return RunMatcher<TableSteps>(CurrentDFA(), false, SeparatorByte(FLineSeparator), text, start, end);
}

bool TMatchCORE::MatchAnchored(std::string_view text, size_t& start, size_t& end) const {
    return RunMatcher<TableSteps>(CurrentDFA(), true, SeparatorByte(FLineSeparator), text, start, end);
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
int32_t Report(bool found, size_t s, size_t e, int32_t& start, int32_t& length) {
    if (!found) {
        start = length = 0;
        return 0;
    }
    start = static_cast<int32_t>(s) + 1;
    length = static_cast<int32_t>(e - s);
    return start;
}
}  // namespace

int32_t TAWKStr::Match(std::string_view text, int32_t& start, int32_t& length) const {
    size_t s = 0, e = 0;
    const bool found = FMatcher == TMatcher::Anchored ? MatchAnchored(text, s, e) : MatchPlain(text, s, e);
    return Report(found, s, e, start, length);
}

int32_t TAWKStr::MatchByLists(std::string_view text, int32_t& start, int32_t& length) const {
    size_t s = 0, e = 0;
    const bool found = RunMatcher<ListSteps>(CurrentDFA(), FMatcher == TMatcher::Anchored,
                                             SeparatorByte(FLineSeparator), text, s, e);
    return Report(found, s, e, start, length);
}
