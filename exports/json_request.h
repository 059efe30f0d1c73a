// The request as velk-tally's JSON writes it, for the other documents of the exports folder
// that describe a run (velk-posts' listing). Inside the exports library only: it needs the JSON
// library's header.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/tally_result.h"

namespace exports {

// The "request" object: the logs, the kind, the period and the quote pattern.
nlohmann::ordered_json RequestJsonOf(const engine::TTallyResult& result);

}  // namespace exports
