// The word count's chart data, as chart_data.h is the tally's: the numbers, labels and colours of
// the ことば charts, from which the HTML's SVG draws and the window's ことば tab can draw too.
//
// - Top words: the run's most used words as bars, at most kWordBars, with how many members used
//   each and the month it was first used in their tips.
// - Words by month: the uses of chosen words in every month from the first counted month to the
//   last (empty months too), one line per word; the HTML shows the run's first kMonthLines words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exports/chart_data.h"
#include "words/words_result.h"

namespace exports {

inline constexpr size_t kWordBars = 30;
inline constexpr size_t kMonthLines = 8;

struct TWordBars {
    std::string Title;
    std::vector<std::string> Words;
    std::vector<int64_t> Counts;
    std::vector<std::string> Tips;  // "会議室: 123 回, 45 人, 1998-04 から"
};

struct TWordMonths {
    std::string Title;
    std::vector<std::string> Months;  // yyyy-mm, every month from the first to the last
    std::vector<TSeries> Words;       // Name: the word; Values: one per month
};

TWordBars MakeWordBars(const words::TWordsResult& result, size_t count = kWordBars);
// The words given (those the run has no count of are left out), in the order given; colours
// from the palette in turn.
TWordMonths MakeWordMonths(const words::TWordsResult& result,
                           const std::vector<std::string>& words);
// The run's first count words.
std::vector<std::string> TopWords(const words::TWordsResult& result, size_t count);
// "会議室 1998-04: 12 回".
std::string WordMonthTip(const TWordMonths& chart, size_t word, size_t month);

}  // namespace exports
