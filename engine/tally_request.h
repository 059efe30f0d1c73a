// TallyRequest: the inputs of one tally run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log_encoding.h"
#include "engine/quote_matcher.h"

namespace engine {

enum TTallyKind : int32_t { ByChars = 0, ByPosts = 1 };
enum TPeriodMode : int32_t { PeriodNone = 0, PeriodDate = 1, PeriodNumber = 2 };

struct TallyRequest {
    std::vector<std::string> CheckedFiles;  // log paths, tallied in this order
    // The index of the entry of CheckedFiles read from standard input instead of a file (the
    // command line's "-"; the entry names it in messages), or -1.
    int32_t StdinEntry = -1;
    // ByChars or ByPosts; any other value (a radio group without a selection gives -1) acts as
    // ByPosts.
    int32_t TallyKind = ByChars;
    // PeriodNone, PeriodDate or PeriodNumber; any other value acts as PeriodNone.
    int32_t PeriodMode = PeriodNone;
    std::string DateFrom = "1987/04/01";  // "yyyy/mm/dd", read only when a post is tested
    std::string DateTo;
    std::string NumberFrom = "00001";  // five digits, read only when a post is tested
    std::string NumberTo = "65000";
    // How the logs are stored: each recognised on its own (Auto), or all in the one given.
    TInputEncoding InputEncoding = TInputEncoding::Auto;
    // Tells quoted lines; without one no line is quoted.
    const TQuoteMatcher* QuoteMatcher = nullptr;
    // Gather each member's threads (TTallyResult::Threads). They keep the topics of the log being
    // read, so a run that writes only the report or the CSV, which do not show them, leaves them.
    bool Threads = true;
};

}  // namespace engine
