// The result as one self-contained HTML page (UTF-8): the run's parameters, the two record posts,
// the four charts as inline SVG, the members table, and the fixed-width report in a <pre>.
// Nothing is loaded from elsewhere and nothing runs: no script, and a content security policy
// that allows none. The page is also well-formed XML. Every text from a log or a path is
// escaped.
#pragma once

#include <string>

#include "engine/tally_result.h"

namespace exports {

std::string HtmlExport(const engine::TTallyResult& result);

}  // namespace exports
