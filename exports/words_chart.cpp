/*
 * Builds the data of the ことば charts from a word count result: the top words with counts and hover
 * tips, and one series per chosen word over a month axis without gaps. MakeWordBars and TopWords
 * take words in the order result.Words holds them. MakeWordMonths looks each chosen word up by its
 * text and spreads its slice of MonthCounts, bounded by MonthStarts, into month slots.
 * WordMonthTip reads a chart built this way back by index.
 */
#include "exports/words_chart.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "engine/report.h"
#include "exports/export_text.h"
#include "exports/texts.h"

namespace exports {

TWordBars MakeWordBars(const words::TWordsResult& result, size_t count) {
    TWordBars bars;
    bars.Title = text::kWordBarsTitle;
    for (size_t i = 0; i < result.Words.size() && i < count; ++i) {
        const words::TWordEntry& w = result.Words[i];
        bars.Words.push_back(w.Word);
        bars.Counts.push_back(w.Count);
        bars.Tips.push_back(w.Word + ": " + engine::FormatComma(w.Count) + " " +
                            std::string(text::kTimes) + ", " + engine::FormatComma(w.Members) +
                            " " + std::string(text::kPersons) + ", " + IsoMonth(w.FirstMonth) +
                            " " + std::string(text::kSince));
    }
    return bars;
}

std::vector<std::string> TopWords(const words::TWordsResult& result, size_t count) {
    std::vector<std::string> out;
    for (size_t i = 0; i < result.Words.size() && i < count; ++i)
        out.push_back(result.Words[i].Word);
    return out;
}

TWordMonths MakeWordMonths(const words::TWordsResult& result,
                           const std::vector<std::string>& chosen) {
    TWordMonths chart;
    chart.Title = text::kWordMonthsTitle;
    if (result.Months.empty()) return chart;
    const int32_t first = result.Months.front().Month, last = result.Months.back().Month;
    // Months are consecutive integers, so the axis has last - first + 1 slots, and months without
    // any entry are included; e.g. first 100 and last 102 give three labels.
    for (int32_t m = first; m <= last; ++m) chart.Months.push_back(IsoMonth(m));
    // The keys are views into result.Words, which outlives the map; a repeated word keeps its
    // first index, because emplace does not overwrite.
    std::unordered_map<std::string_view, size_t> index;
    for (size_t i = 0; i < result.Words.size(); ++i) index.emplace(result.Words[i].Word, i);
    for (const std::string& word : chosen) {
        const auto found = index.find(word);
        if (found == index.end()) continue;
        TSeries series;
        series.Name = word;
        // The colour follows the count of series already added, so a word skipped above does not
        // use up a palette slot.
        series.Colour = kPalette[chart.Words.size() % std::size(kPalette)];
        series.Values.assign(chart.Months.size(), 0);
        const size_t w = found->second;
        // MonthStarts[w] up to MonthStarts[w + 1] is word w's run in MonthCounts; a count for
        // month first + 2 lands in slot 2, and months outside the axis are dropped.
        for (size_t k = result.MonthStarts[w]; k < result.MonthStarts[w + 1]; ++k) {
            const int32_t m = result.MonthCounts[k].Month;
            if (m >= first && m <= last)
                series.Values[static_cast<size_t>(m - first)] = result.MonthCounts[k].Count;
        }
        chart.Words.push_back(std::move(series));
    }
    return chart;
}

// Neither index is checked; both must lie within chart.Words and chart.Months.
std::string WordMonthTip(const TWordMonths& chart, size_t word, size_t month) {
    return chart.Words[word].Name + " " + chart.Months[month] + ": " +
           engine::FormatComma(chart.Words[word].Values[month]) + " " + std::string(text::kTimes);
}

}  // namespace exports
