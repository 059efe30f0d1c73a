// TWordsResult: what the word count of one run found, beside the run's TTallyResult, whose
// members it follows. The exports and the window's ことば tab are printers of it.
//
// Counts are exact: `Count` is the number of kept tokens (word_rules.h, the stop list) with that
// word in the counted own text (the title, as the character count takes it, and the body lines
// that are not quoted) of the counted posts, each line analysed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace words {

// The most words a list of the JSON and the HTML names.
inline constexpr size_t kTopWords = 200;
inline constexpr size_t kMonthWords = 10;
inline constexpr size_t kMemberWords = 20;

struct TWordCount {
    std::string Word;  // UTF-8
    int64_t Count = 0;
    bool operator==(const TWordCount&) const = default;
};

// A word of the run.
struct TWordEntry {
    std::string Word;  // UTF-8
    int64_t Count = 0;
    int64_t Members = 0;     // distinct IDs that used it
    int32_t FirstMonth = 0;  // the earliest month it was used in (engine::MonthIndex)
};

struct TMonthWords {
    int32_t Month = 0;            // engine::MonthIndex
    std::vector<TWordCount> Top;  // at most kMonthWords, by count, ties by the word's bytes
};

// A word used far more by one member than by the rest (keyness.h).
struct TKeyword {
    std::string Word;
    int64_t Count = 0;  // the member's
    double Score = 0;
};

// Laughter, kaomoji, questions and exclamations (expressions.h).
struct TExpressions {
    int64_t Laughs = 0;
    int64_t Kaomoji = 0;
    int64_t Questions = 0;
    int64_t Exclamations = 0;
    bool operator==(const TExpressions&) const = default;
};

struct TMemberWords {
    std::vector<TWordCount> Words;   // most used, at most kMemberWords
    std::vector<TKeyword> Keywords;  // most characteristic, at most kMemberWords
    TExpressions Expressions;
    int64_t Tokens = 0;    // kept tokens in all
    int64_t ArtPosts = 0;  // counted art posts (art_posts.h)
};

// An art post of the run: in the period and not deleted.
struct TArtPost {
    size_t File = 0;  // the entry of the request's logs
    int32_t Number = 0;
    std::string ID;  // CP932, as the log has it
};

// A message beside the result, about a file ("%s" for the path).
struct TNote {
    std::string Format;  // CP932
    std::string Path;    // the file system's bytes
};

struct TWordsResult {
    // Words and expressions were counted (otherwise only the art posts were looked for).
    bool Counted = false;
    // Art posts were left out of the ranking and the words.
    bool ExcludeArt = false;
    // The dictionary's folder as MeCab reports it.
    std::string Dictionary;
    // Every word of the run, by count, ties by the word's bytes.
    std::vector<TWordEntry> Words;
    // For each entry of Words, its counts per month: the months of word w are
    // MonthCounts[MonthStarts[w] .. MonthStarts[w + 1]), ascending.
    struct TMonthCount {
        int32_t Month = 0;
        int64_t Count = 0;
    };
    std::vector<TMonthCount> MonthCounts;
    std::vector<size_t> MonthStarts;
    // Each month with a counted post, ascending, with its top words.
    std::vector<TMonthWords> Months;
    // One per member of the tally's result, in report order.
    std::vector<TMemberWords> Members;
    std::vector<TArtPost> ArtPosts;  // in reading order
    std::vector<TNote> Notes;        // the user's stop list passed over, and why
};

}  // namespace words
