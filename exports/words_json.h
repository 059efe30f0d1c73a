// The word count's JSON object (words_export.h), for the result's JSON. Inside the exports
// library only.
#pragma once

#include <cstddef>
#include <string>

#include "engine/tally_result.h"
#include "words/words_result.h"

namespace exports {

// Appends the words object as the JSON library's dump(2) writes it at depth level of the
// document (1: a member of the root).
void AppendWordsJson(const engine::TTallyResult& result, const words::TWordsResult& words,
                     std::string& out, size_t level);

}  // namespace exports
