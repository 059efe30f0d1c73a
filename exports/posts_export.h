// velk-posts' listing as CSV and JSON, written a piece at a time as the posts come, so that a
// listing of any length streams: the head, one piece per post, the tail. The same pieces make
// the same bytes wherever a listing is saved.
//
// JSON (posts.schema.json beside this file): {"format": "velk-posts result", "version": 1,
// "request": velk-tally's request with the filters, "files": [{"name", "path"}...],
// "posts": [...]}, indented as velk-tally's. A post has its file (an index into files), the
// line of its header, number, room, posted, id, handle, title and characters named as the
// records of velk-tally's JSON, answers (null, or the file, number and line of the post it
// answers), with a grep its matching lines, and with the text its text: the lines read back,
// each followed by LF, a line cut at the reader's limit ending in the cut mark.
//
// CSV: a header row, then a row per post, as velk-tally's CSV (a byte order mark before UTF-8,
// or the logs' own CP932; RFC 4180; CR LF; text fields guarded against formulas).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/post_list.h"
#include "engine/tally_request.h"
#include "exports/csv_export.h"

namespace exports {

// What a listing was asked for.
struct TPostsRequest {
    engine::TallyRequest Request;  // the logs, the period, how the logs are stored
    std::string QuotePattern;      // CP932
    // The filters as given (CP932), each when given.
    bool HasMember = false, HasGrep = false, HasTitle = false;
    std::string Member, Grep, Title;
    bool Full = false;  // each post's text
};

// A line of a post read back (engine::TPostReader): its bytes as kept, and whether it was cut.
struct TPostLine {
    std::string Text;
    bool Cut = false;
};

// The post's text: each line, the cut mark after a cut one, and lineEnd after each (CP932).
std::string PostText(const std::vector<TPostLine>& lines, std::string_view lineEnd);

// The JSON document: PostsJsonHead, PostJson for each post (first: the first post), then
// PostsJsonTail (any: some post was written).
std::string PostsJsonHead(const TPostsRequest& request);
std::string PostJson(const TPostsRequest& request, const engine::TListedPost& post, bool first,
                     const std::vector<TPostLine>* text);
std::string PostsJsonTail(bool any);

// The CSV: its header, then a row per post (label: the post's log as FileLabels names it).
std::string PostsCsvHead(const TPostsRequest& request, TCsvEncoding encoding);
std::string PostCsvRow(const TPostsRequest& request, const engine::TListedPost& post,
                       std::string_view label, TCsvEncoding encoding,
                       const std::vector<TPostLine>* text);

}  // namespace exports
