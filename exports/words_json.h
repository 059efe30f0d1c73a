// The word count's JSON object (words_export.h). Inside the exports library only: it needs the
// JSON library's header.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/tally_result.h"
#include "words/words_result.h"

namespace exports {

nlohmann::ordered_json WordsJson(const engine::TTallyResult& result,
                                 const words::TWordsResult& words);

}  // namespace exports
