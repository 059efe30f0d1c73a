// The whole result as JSON (UTF-8): the request (logs, kind, period, quote pattern), the totals,
// the members in report order with their first and last counted post and their months, the two
// record posts (null when no post became one), and the time aggregates: days, weekday x hour
// (Monday first), files. result.schema.json beside this file describes it; keys keep the order
// written here.
#pragma once

#include <string>

#include "engine/tally_result.h"

namespace exports {

// Indented by two spaces, ending in LF.
std::string JsonExport(const engine::TTallyResult& result);

}  // namespace exports
