// MakeTallyResult: one tally run, from the request's log files to its result; MakeMesCount: the
// same run printed as the report's lines.
//
// All files are read before any report line is written, so a run that fails writes nothing. The
// order of failures is the order of the run: a file that cannot be opened or read and an invalid
// date in a log (met while reading, file by file) come before an unreadable period bound (met
// while ranking). Posts are ranked and aggregated as they are read, so memory holds one file's
// blocks, the members and the aggregates, never the posts of the whole run; a bound error met
// early is kept until every file is read.
#pragma once

#include "engine/report.h"
#include "engine/tally_request.h"
#include "engine/tally_result.h"

namespace engine {

TTallyResult MakeTallyResult(const TallyRequest& request);
void MakeMesCount(const TallyRequest& request, const ReportReceiver& receiver);

}  // namespace engine
