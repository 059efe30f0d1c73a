// The request and a post as velk-tally's JSON writes them, for the other documents of the exports
// folder that describe a run (velk-posts' listing). Inside the exports library only: it needs the
// JSON library's header.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/post_records.h"
#include "engine/tally_result.h"

namespace exports {

// The "request" object: the logs, the kind, the period and the quote pattern.
nlohmann::ordered_json RequestJsonOf(const engine::TTallyResult& result);

// A post's number, room, time, ID, handle, title and characters, under the records' names.
nlohmann::ordered_json PostJsonOf(const engine::MesRecord& post);

}  // namespace exports
