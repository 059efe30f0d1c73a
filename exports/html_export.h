// The result as one self-contained HTML page (UTF-8): the run's parameters, the two record posts,
// the four charts as inline SVG, the members table, and the fixed-width report in a <pre>.
// Nothing is loaded from elsewhere and nothing runs: no script, and a content security policy
// that allows none. The page is also well-formed XML. Every text from a log or a path is
// escaped.
//
// A page is made to be shared, and a log's full path tells the user's folders (/home/NAME/...):
// the logs are named as the files chart names them (FileLabels), and their full paths are written
// (in the parameters and the files chart's hover titles) only when asked for.
#pragma once

#include <string>

#include "engine/tally_result.h"
#include "words/words_result.h"

namespace exports {

enum class TLogPaths { Names, Full };

// words, when given: the parameters say whether art posts were left out, and a ことば section
// follows the members when words were counted (words_export.h).
std::string HtmlExport(const engine::TTallyResult& result, TLogPaths paths = TLogPaths::Names,
                       const words::TWordsResult* words = nullptr);

}  // namespace exports
