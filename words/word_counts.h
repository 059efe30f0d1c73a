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

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "words/stop_list.h"
#include "words/words_result.h"

namespace words {

// Counts keyed by a pair of 32-bit numbers: open addressing, at most half full.
class TPairCounts {
public:
    void Add(uint32_t high, uint32_t low, int64_t count);
    template <class F>
    void ForEach(F f) const {
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != kEmpty)
                f(static_cast<uint32_t>(keys_[i] >> 32), static_cast<uint32_t>(keys_[i]),
                  counts_[i]);
    }
    size_t Size() const { return size_; }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    void Grow();
    std::vector<uint64_t> keys_;
    std::vector<int64_t> counts_;
    size_t size_ = 0;
};

class TWordCounter {
public:
    explicit TWordCounter(const TStopList& stops) : stops_(&stops) {}
    TWordCounter(TWordCounter&&) = default;
    TWordCounter& operator=(TWordCounter&&) = default;
    TWordCounter(const TWordCounter&) = delete;  // words_ points into ids_
    TWordCounter& operator=(const TWordCounter&) = delete;

    // A kept token's word (word_rules.h) of the post being read; the stop list is asked here.
    void Word(std::string_view word);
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
                TWordsResult& out) const;

private:
    struct THash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    uint32_t Intern(std::string_view word);

    const TStopList* stops_;
    std::unordered_map<std::string, uint32_t, THash, std::equal_to<>> ids_;
    std::vector<const std::string*> words_;  // by number
    std::vector<uint8_t> stopped_;           // by number
    std::vector<int64_t> totals_;            // by number
    std::vector<int32_t> firstMonth_;        // by number
    TPairCounts memberWords_;                // member, word
    TPairCounts monthWords_;                 // month, word
    std::vector<TExpressions> expressions_;  // by member
    std::vector<int64_t> tokens_;            // by member
    // The post being read: its words (numbers), folded into counts when many.
    std::vector<uint32_t> pending_;
    std::unordered_map<uint32_t, int64_t> pendingFolded_;
    TExpressions pendingExpressions_;
};

}  // namespace words
