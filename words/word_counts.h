// TWordCounter: the counts of one analysing thread, and how the threads' counts become the run's
// TWordsResult.
//
// Words are interned: each distinct word is stored once and counted by a 32-bit number, and the
// stop list is asked once per distinct word. A post's words and expressions wait in the counter
// until the run says whether the post counts (Commit, with its member and month) or not
// (Discard), so a post is never held as text; what waits is a number per word, folded into a
// count per distinct word once a post is long. Counted are, per word, its total and its first
// month; per member and word, and per month and word, a count in a flat table keyed by the pair,
// so a member holds a cell only for the words the member used.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "words/analyser.h"
#include "words/stop_list.h"
#include "words/words_result.h"

namespace words {

// Counts keyed by a pair of 32-bit numbers: open addressing, at most half full, each key beside
// its count so that a probe touches one cache line.
class TPairCounts {
public:
    void Add(uint32_t high, uint32_t low, int64_t count);
    template <class F>
    void ForEach(F f) const {
        for (const TCell& c : cells_)
            if (c.Key != kEmpty)
                f(static_cast<uint32_t>(c.Key >> 32), static_cast<uint32_t>(c.Key), c.Count);
    }
    size_t Size() const { return size_; }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    struct TCell {
        uint64_t Key = kEmpty;
        int64_t Count = 0;
    };
    void Grow();
    std::vector<TCell> cells_;
    size_t size_ = 0;
};

// The tokens of the post being read come in as a sink's: each kept token's word (word_rules.h)
// counts unless it is on the stop list. What an entry's tokens come to (no word, or which word)
// is kept once it does not depend on their surfaces, so that a known entry costs a lookup.
class TWordCounter : public TTokenSink {
public:
    explicit TWordCounter(const TStopList& stops) : stops_(&stops) {}

    bool Known(const void* entry) override;
    void Token(const TToken& token) override;
    // The expressions of a line of the post being read.
    void Expressions(const TExpressions& found);
    // The post being read counts, for member (in order of first counted post) in month
    // (engine::MonthIndex).
    void Commit(uint32_t member, int32_t month);
    // It does not.
    void Discard();

    // Adds other's committed counts to these; other is spent.
    void Merge(TWordCounter& other);

    // The words, months and members of the result. months: every month with a counted post;
    // places: the report place of each member by order of first counted post. Members get their
    // words, keywords, expressions and tokens; the rest of out is left as it is.
    void Finish(const std::vector<int32_t>& months, const std::vector<size_t>& places,
                TWordsResult& out);

private:
    // A word's slot in the table of numbers: its hash's low half beside its number.
    struct TSlot {
        uint32_t Hash = 0;
        uint32_t Id = kNoId;
    };
    static constexpr uint32_t kNoId = ~uint32_t{0};
    uint32_t Intern(std::string_view word);
    void GrowSlots();
    void Count(uint32_t id);
    void Remember(const void* entry, uint32_t id);
    // Adds the waiting month's counts to monthWords_.
    void FlushMonth();

    const TStopList* stops_;
    std::vector<TSlot> slots_;         // open addressing, at most half full
    std::vector<std::string> words_;   // by number
    std::vector<uint8_t> stopped_;     // by number
    std::vector<int64_t> totals_;      // by number
    std::vector<int32_t> firstMonth_;  // by number
    // What a token of an entry comes to: a word's number or kNoId (no word); open addressing
    // keyed by the entry, at most half full.
    struct TEntry {
        const void* Key = nullptr;
        uint32_t Id = kNoId;
    };
    std::vector<TEntry> entries_;
    size_t entryCount_ = 0;
    TPairCounts memberWords_;  // member, word
    TPairCounts monthWords_;   // month, word
    // Posts come mostly in time order: the counts of the month of the last post committed, by
    // number, wait here until another month comes, and the numbers counted since.
    int32_t month_ = INT32_MIN;
    std::vector<int64_t> monthCounts_;
    std::vector<uint32_t> monthUsed_;
    std::vector<TExpressions> expressions_;  // by member
    std::vector<int64_t> tokens_;            // by member
    // The post being read: its words (numbers), folded into counts when many.
    std::vector<uint32_t> pending_;
    std::unordered_map<uint32_t, int64_t> pendingFolded_;
    TExpressions pendingExpressions_;
};

}  // namespace words
