// MakeTallyResult: one tally run, from the request's log files to its result; MakeMesCount: the
// same run printed as the report's lines.
//
// All files are read before any report line is written, so a run that fails writes nothing. The
// order of failures is the order of the run: a file that cannot be opened or read and an invalid
// date in a log (met while reading, file by file) come before an unreadable period bound (met
// while ranking). Posts are ranked and aggregated as they are read, so memory holds one file's
// blocks, the members and the aggregates, never the posts of the whole run; a bound error met
// early is kept until every file is read.
//
// A run may be followed and stopped from another thread (TRunControl): progress is told once per
// block of lines read; the cancel flag is looked at there, by the reader at each block it reads
// (a line may be endless), while it waits for input that does not come, and by the quote matcher
// inside a long search, never per line or byte, so a run without them costs the same.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "engine/errors.h"
#include "engine/post_index.h"
#include "engine/report.h"
#include "engine/tally_request.h"
#include "engine/tally_result.h"
#include "engine/text_reader.h"

namespace engine {

struct TRunControl {
    // Called on the run's thread before each file and about once per block read, with the bytes
    // of all the request's logs read so far (after the last block, every byte of them).
    std::function<void(uint64_t bytesRead)> Progress;
    // Once it is true the run ends with ERunCancelled, within a block read or a twentieth of a
    // second of waiting for input, wherever it is.
    const std::atomic<bool>* Cancel = nullptr;
};

// How a run reads its logs: in turn, each told to begins before it is opened, then opened (the
// standard input entry too) with control's cancel and handed to read, which reads its posts;
// control's progress is called before each log and once per block. Raises what opening raises.
void ReadRunLogs(const TallyRequest& request, const TRunControl& control,
                 const std::function<void(size_t file)>& begins,
                 const std::function<void(size_t file, TLogStream& log)>& read);

// Another receiver of the run's posts in the same pass (the words and the art posts among them).
// Everything is called on the run's thread, in reading order.
class TPostReceiver {
public:
    virtual ~TPostReceiver() = default;
    // Sees each post's lines while it is read (post_records.h); null for none.
    virtual TPostWatch* Watch() { return nullptr; }
    // Before the log of entry file is read.
    virtual void LogBegins(size_t /*file*/) {}
    // A complete post that the ranking would count (in the period, not deleted): false leaves it
    // out of the run, which then never counts it anywhere.
    virtual bool Admit(const MesRecord& /*post*/, size_t /*file*/) { return true; }
    // A post the run counts, with its member in order of first counted post (the result's
    // Members are in report order: TResultCollector::ReportPlaces maps them).
    virtual void Counted(const MesRecord& /*post*/, size_t /*file*/, size_t /*member*/) {}
};

// index, when given, receives every counted post's place in the same pass (emptied first); once
// the run is done its members are the places in the result's Members. receiver, when given, sees
// the posts too; places, when given, receives ReportPlaces.
TTallyResult MakeTallyResult(const TallyRequest& request, const TRunControl& control = {},
                             TPostIndex* index = nullptr, TPostReceiver* receiver = nullptr,
                             std::vector<size_t>* places = nullptr);
void MakeMesCount(const TallyRequest& request, const ReportReceiver& receiver);

}  // namespace engine
