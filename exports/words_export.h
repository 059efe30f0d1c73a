// The word count in the exports, beside the run it belongs to (its members in the same order):
//
// - JSON: a "words" object after "files" (result.schema.json describes it): the dictionary's
//   folder, the top words (at most words::kTopWords: count, members, first month), each month's
//   top words, each member's words, keywords and expressions (counts; the views show them per
//   100 posts) and art posts, and the run's art posts. With art posts left out, the request says
//   "exclude_art": true.
// - CSV: the word table instead of the members: every word of the run, by count (ties by the
//   word's bytes), as word,count,members,first_month.
// - HTML: a ことば section: the top words as bars, the words by month as a table and a chart of
//   the run's first words, a table of the members' words, keywords and expressions per 100
//   posts, and the art posts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/tally_result.h"
#include "exports/csv_export.h"
#include "words/words_result.h"

namespace exports {

// A count per 100 posts, to one decimal, as the views show the expressions.
std::string Per100(int64_t count, int64_t posts);

std::string WordsCsv(const words::TWordsResult& words, TCsvEncoding encoding);
std::string WordsHtmlSection(const engine::TTallyResult& result, const words::TWordsResult& words);

}  // namespace exports
