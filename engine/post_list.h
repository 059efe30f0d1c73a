// ListPosts: the run's posts, one by one in reading order, with where each stands, which post it
// answers, and, under a search, which of its lines match.
//
// A run's posts are exactly the posts the ranking counts (in the period, not deleted), so a
// member's listed posts are as many as the report's 発言数 for that member, and their characters
// add up to the report's. Answers are found among all the run's posts before any filter
// (threads.h), so an answered post need not be listed. Filters combine: a member's ID byte for
// byte; a pattern found in the title (as stored, its first 42 bytes) or in a body line (quoted
// or not); a pattern found in the title.
//
// The listing streams: a post is handed on as soon as it is complete, and nothing of it is kept
// after, so memory stays as the tally's (a few blocks, the members, the topics of the log being
// read) whatever the number of posts listed. A failure (a log that cannot be opened or read, an
// invalid date in a log, an unreadable period bound) ends the listing where it is met, after the
// posts handed on before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/log_encoding.h"
#include "engine/post_records.h"
#include "engine/quote_matcher.h"
#include "engine/tally_request.h"
#include "engine/tally_run.h"

namespace engine {

struct TPostFilter {
    // The member's ID, CP932, compared byte for byte; empty: every member.
    std::string Member;
    bool HasMember = false;
    // Found in the title or in a body line; the post's matching lines are listed with it.
    const TQuoteMatcher* Grep = nullptr;
    // Found in the title.
    const TQuoteMatcher* Title = nullptr;
    // Keep the text of each matching line too (as the reader keeps it), for a printer that shows
    // them.
    bool MatchTexts = false;
};

// The post a post answers: of the same log.
struct TAnsweredPost {
    int32_t Number = 0;
    int64_t Line = 0;  // of its header
    bool operator==(const TAnsweredPost&) const = default;
};

// A line of a post in which a grep's pattern is found: the header's for the title, else a body
// line.
struct TMatchLine {
    int64_t Line = 0;
    std::string Text;  // the whole header or body line, when asked for (TPostFilter::MatchTexts)
};

struct TListedPost {
    size_t File = 0;  // the entry of the request's logs
    const MesRecord* Post = nullptr;
    TPostPlace Place;
    std::optional<TAnsweredPost> Answers;
    const std::vector<TMatchLine>* Matches = nullptr;  // empty without a grep
};

class TPostListener {
public:
    virtual ~TPostListener() = default;
    // Before the log of entry file is opened.
    virtual void LogBegins(size_t /*file*/) {}
    virtual void Post(const TListedPost& post) = 0;
    // After its last post: how the log was read.
    virtual void LogEnds(size_t /*file*/, const TLogReading& /*reading*/) {}
};

// Lists the posts of the request's logs (its period, input encoding and quote matcher; the kind
// is not used) that pass filter. Returns how many were listed. Raises what a run raises, and
// ERunCancelled through control.
int64_t ListPosts(const TallyRequest& request, const TPostFilter& filter, TPostListener& listener,
                  const TRunControl& control = {});

}  // namespace engine
