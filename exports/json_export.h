// The whole result as JSON (UTF-8): the request (logs, kind, period, quote pattern), the totals,
// the members in report order with their first and last counted post and their months, the two
// record posts (null when no post became one), and the time aggregates: days, weekday x hour
// (Monday first), files. result.schema.json beside this file describes it; keys keep the order
// written here.
#pragma once

#include <string>

#include "engine/tally_result.h"
#include "words/words_result.h"

namespace exports {

// Indented by two spaces, ending in LF. words, when given: the request says "exclude_art" when art
// posts were left out, and a "words" object follows "files" when words were counted
// (words_export.h).
std::string JsonExport(const engine::TTallyResult& result,
                       const words::TWordsResult* words = nullptr);

}  // namespace exports
