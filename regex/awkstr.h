// TAWKStr: the pattern component. Sets a pattern (compiling it, or reusing a cached automaton)
// and finds the leftmost-longest match of the pattern in a CP932 text.
//
// Class chain: TRegularExpression (pattern text, cache of compiled automata, preprocessor),
// TMatchCORE (line separator, the two matchers), TAWKStr (dictionary switches, matcher choice).
//
// Cache: entry 0 is always the empty pattern; new patterns enter at index 1 and the one inserted
// longest ago leaves first once 30 entries are held, or once the automata held come to more than
// FCacheBytes together (one automaton may hold a hundred megabytes: the pattern in force is kept
// whatever its size, the others leave, oldest first); a hit reuses its entry without moving it.
// After a failed set the empty pattern is in force (RegExp() reads empty) and the matcher chosen
// before stays, so every text then "matches" at position 1 with length 0.
//
// Texts: a NUL byte ends the text for the matcher; a lead byte as the last byte of the text is
// read as one character (lead * 256).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "regex/dfa.h"
#include "regex/preprocessor.h"

class TRegularExpression {
public:
    TRegularExpression();
    virtual ~TRegularExpression();
    TRegularExpression(const TRegularExpression&) = delete;
    TRegularExpression& operator=(const TRegularExpression&) = delete;

    // The pattern as last set successfully.
    const std::string& RegExp() const { return FRegExp; }
    // Compiles or selects text; raises ERegExpParser on a malformed pattern.
    virtual void SetRegExp(const std::string& text);

    virtual uint16_t LineHeadCode() const { return 0xFFFD; }
    virtual uint16_t LineTailCode() const { return 0xFFFE; }

    // Inspection, for tests and tools.
    const TRE_DFA& CurrentDFA() const { return *FCache[FCacheIndex].Dfa; }
    int32_t CacheIndex() const { return FCacheIndex; }
    size_t CacheCount() const { return FCache.size(); }
    // The bytes of all the automata held.
    size_t CacheBytes() const;
    const std::string& CacheKey(size_t index) const { return FCache[index].Key; }
    // How many patterns were compiled over the component's life (cache hits compile nothing).
    int CompileCount() const { return CompileCount_; }

    static constexpr int32_t FCacheSize = 30;
    static constexpr size_t FCacheBytes = size_t{32} << 20;

protected:
    virtual void Compile(const std::string& text);

    struct CacheEntry {
        std::string Key;
        // Shared with the matchers taken of it (TAWKStr::Pattern), which keep it when it leaves.
        std::shared_ptr<const TRE_DFA> Dfa;
    };
    std::vector<CacheEntry> FCache;
    int32_t FCacheIndex = 0;
    std::string FRegExp;
    std::unique_ptr<TREPreProcessor> FPreProcessor;

private:
    int CompileCount_ = 0;
};

// Whether a line fails an anchored pattern at its first character (TRE_DFA::LineRejects, and
// LinePairRejects after a lead byte): most lines fail a quote pattern so, and are answered
// without a search.
inline bool LineRejected(const TRE_DFA& dfa, bool anchored, std::string_view line) {
    const bool* rejects = anchored && !line.empty() ? dfa.LineRejects() : nullptr;
    if (rejects == nullptr) return false;
    const unsigned char first = static_cast<unsigned char>(line[0]);
    return rejects[first] || (line.size() >= 2 && line[1] != 0 &&
                              dfa.LinePairRejects(first, static_cast<unsigned char>(line[1])));
}

enum TMatchCORE_LineSeparator : uint8_t { mcls_CRLF = 0, mcls_LF = 1 };

// The pattern in force taken from a component: its automaton (shared, never copied) with the
// matcher and line separator chosen for it. It matches as the component did when it was taken,
// whatever the component does later, and may be used on another thread than the component's.
class TAWKPattern {
public:
    // As TAWKStr::Match with a cancel flag (which may be null).
    int32_t Match(std::string_view text, int32_t& start, int32_t& length,
                  const std::atomic<bool>* cancel = nullptr) const;
    int32_t Match(std::string_view text) const {
        int32_t start, length;
        return Match(text, start, length);
    }
    // As TAWKStr::MatchLine.
    int32_t MatchLine(std::string_view line, int32_t& start, int32_t& length,
                      const std::atomic<bool>* cancel = nullptr) const {
        if (LineRejected(*dfa_, anchored_, line)) return start = length = 0;
        return SearchLine(line, start, length, cancel);
    }
    int32_t MatchLine(std::string_view line) const {
        int32_t start, length;
        return MatchLine(line, start, length);
    }

private:
    friend class TAWKStr;
    int32_t SearchLine(std::string_view line, int32_t& start, int32_t& length,
                       const std::atomic<bool>* cancel) const;
    std::shared_ptr<const TRE_DFA> dfa_;
    bool anchored_ = false;
    TMatchCORE_LineSeparator separator_ = mcls_CRLF;
};

class TMatchCORE : public TRegularExpression {
public:
    TMatchCORE_LineSeparator LineSeparator() const { return FLineSeparator; }
    void SetLineSeparator(TMatchCORE_LineSeparator sep) { FLineSeparator = sep; }

    // The two matchers. Each returns whether a match was found, with its byte offsets in text.
    bool MatchPlain(std::string_view text, size_t& start, size_t& end) const;
    bool MatchAnchored(std::string_view text, size_t& start, size_t& end) const;

protected:
    TMatchCORE_LineSeparator FLineSeparator = mcls_CRLF;
};

class TAWKStr : public TMatchCORE {
public:
    TAWKStr();

    void SetRegExp(const std::string& text) override;

    bool UseFuzzyCharDic() const { return FPreProcessor->UseFuzzyCharDic; }
    void SetUseFuzzyCharDic(bool on);
    bool UseSynonymDic() const { return FPreProcessor->UseSynonymDic; }
    void SetUseSynonymDic(bool on);

    // The first match in text: start = its 1-based byte position, length = its byte length, and
    // the result is start; without a match all three are 0. A quoted line is a result > 0.
    //
    // The time a search takes grows with the text's length alone: at most two steps for each state
    // of the automaton per character, however the pattern and the text meet.
    int32_t Match(std::string_view text, int32_t& start, int32_t& length) const;
    int32_t Match(std::string_view text) const {
        int32_t start, length;
        return Match(text, start, length);
    }
    // The same, given up once *cancel is true (looked at every few tens of thousands of steps
    // of a long search, never per character): the result is then -1, with start and length 0.
    int32_t Match(std::string_view text, int32_t& start, int32_t& length,
                  const std::atomic<bool>* cancel) const;
    // The same for a text that holds no LF, as a log's lines are cut: the same answer, found
    // sooner where the pattern can start only at a line head.
    int32_t MatchLine(std::string_view line, int32_t& start, int32_t& length,
                      const std::atomic<bool>* cancel = nullptr) const {
        if (LineRejected(CurrentDFA(), FMatcher == TMatcher::Anchored, line))
            return start = length = 0;
        return SearchLine(line, start, length, cancel);
    }
    int32_t MatchLine(std::string_view line) const {
        int32_t start, length;
        return MatchLine(line, start, length);
    }

    enum class TMatcher : uint8_t { Plain, Anchored };
    TMatcher Matcher() const { return FMatcher; }

    // The pattern in force, to match elsewhere (a run on its own thread) without compiling it
    // again.
    TAWKPattern Pattern() const;

    // Matches with the same rules but walking the sorted transition lists instead of the lookup
    // table; the two must always agree (used by tests and fuzzing).
    int32_t MatchByLists(std::string_view text, int32_t& start, int32_t& length) const;
    // Matches following every run at once from the first start on, as a long search does once
    // trying one start after another has cost too much; must agree with both (tests, fuzzing).
    int32_t MatchAllRuns(std::string_view text, int32_t& start, int32_t& length) const;

private:
    int32_t SearchLine(std::string_view line, int32_t& start, int32_t& length,
                       const std::atomic<bool>* cancel) const;

    TMatcher FMatcher = TMatcher::Plain;
};
