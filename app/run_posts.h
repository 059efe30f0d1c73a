// What the window keeps of a run to list and show its posts, apart from Qt: the run's post index
// (24 bytes a counted post: positions, not texts), how each log stood when the run read it, the
// line marks of the logs kept in UTF-8 or EUC-JP, and the run's quote test. A post's fields and
// text are read back from its log when they are shown, never kept.
//
// Listing and reading back follow one rule: the posts are the run's (the posts the ranking
// counts), each read back checked against where the run found it, and a log whose size or
// modification time has changed since the run is not read at all: it is said
// (ﾌｧｲﾙ %s は読み込んだ後に変更されています), never shown with another post's text.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/post_index.h"
#include "engine/post_list.h"
#include "engine/post_reader.h"
#include "engine/quote_matcher.h"
#include "engine/tally_request.h"
#include "exports/posts_export.h"
#include "regex/awkstr.h"

namespace app {

// A log as it stood: its size and modification time (nanoseconds); Size -1 when it could not be
// looked at.
struct TLogStamp {
    int64_t Size = -1;
    int64_t Modified = 0;
    bool operator==(const TLogStamp&) const = default;
};
TLogStamp StampOf(const std::string& path);

struct TRunPosts;
// Raises EFOpenError "ﾌｧｲﾙ %s は開けません" when the run's log file is gone, and ELogChanged
// "ﾌｧｲﾙ %s は読み込んだ後に変更されています" when its size or modification time changed.
void CheckLog(const TRunPosts& run, size_t file);

struct TRunPosts {
    engine::TallyRequest Request;  // the run's; its quote test is Matcher
    std::string QuotePattern;      // CP932, as the run was given it
    std::shared_ptr<const engine::TQuoteMatcher> Matcher;
    engine::TPostIndex Index;
    std::vector<TLogStamp> Stamps;          // per log, taken before the run read it
    std::vector<engine::TLineMarks> Marks;  // per log; empty for one read as CP932

    // The first log whose stamp differs now, or -1.
    int ChangedLog() const;
    // The index entries of member (its place in the result's Members), in reading order.
    std::vector<uint32_t> PostsOf(size_t member) const;
    // The index entry of the post whose header is line of log file, or -1.
    int64_t Find(size_t file, int64_t line) const;
    // The bytes the index and the marks hold room for.
    size_t Bytes() const;
};

// One post listed on the 発言 tab: what sorts and shows it besides what the index has.
struct TPostRow {
    uint32_t Post = 0;     // its index entry
    int32_t Minutes = 0;   // posted, whole minutes from day 0 (1899-12-30)
    int32_t OwnChars = 0;  // the title and unquoted body lines
    int32_t QuotedChars = 0;
    uint8_t Room = 0;
    bool operator==(const TPostRow&) const = default;
};
TPostRow RowOf(uint32_t post, const engine::MesRecord& record);
engine::TDateTime PostedOf(const TPostRow& row);

// Reads posts of a run back, a reader per log opened when first needed. For one thread.
class TPostTexts {
public:
    explicit TPostTexts(std::shared_ptr<const TRunPosts> run) : run_(std::move(run)) {}
    // The post's record as the run read it (ELogChanged when its log changed, EFOpenError when
    // it is gone).
    engine::MesRecord Record(uint32_t post);
    // The post's lines as stored (cut where longer than the reader keeps).
    void Text(uint32_t post, const engine::TPostReader::TLineReceiver& line);

private:
    engine::TPostReader& Reader(size_t file);

    std::shared_ptr<const TRunPosts> run_;
    std::map<size_t, std::unique_ptr<engine::TPostReader>> readers_;
};

// What the 発言 tab lists: all of these that are given must hold.
struct TPostsQuery {
    std::optional<size_t> Member;  // place in the result's Members
    std::string MemberID;          // its ID (CP932), when Member is given
    std::string Pattern;           // CP932; empty: none
    bool TitleOnly = false;        // the pattern in titles only
    // A period of the activity chart: posted in [From, To).
    bool HasPeriod = false;
    engine::TDateTime From = 0, To = 0;
};

// How far work on the posts has gone; written by its thread, read by the window's.
struct TPostsProgress {
    std::atomic<uint64_t> Read{0};
    std::atomic<uint64_t> Total{0};
    std::atomic<int64_t> Searched{0};  // the run's posts looked at so far
};

// The rows of the posts at posts (index entries in reading order), read back; each row is handed
// to found as it is read. Stops with ERunCancelled once cancel is set.
void ReadBackRows(const TRunPosts& run, const std::vector<uint32_t>& posts,
                  const std::function<void(const TPostRow&)>& found,
                  const std::atomic<bool>& cancel, TPostsProgress& progress);
// The handle or title of each of posts, read back (in reading order, whatever the order given).
std::vector<std::string> ReadBackTexts(const TRunPosts& run, const std::vector<uint32_t>& posts,
                                       bool titles, const std::atomic<bool>& cancel,
                                       TPostsProgress& progress);

// The listing of a query as velk-posts makes it: the same request (the run's logs, period and
// quote pattern) and filters. A period of the chart is said as --dates where the run's period
// allows it.
struct TPostsListing {
    exports::TPostsRequest Request;
    engine::TPostFilter Filter;  // its matchers point into this listing
    bool HasPeriod = false;      // a chart's period left to the listener
    engine::TDateTime From = 0, To = 0;
    std::shared_ptr<TAWKStr> GrepAwk, TitleAwk;
    std::unique_ptr<engine::TQuoteMatcher> Grep, Title;
};
// Raises ERegExpParser for a pattern the engine refuses.
std::unique_ptr<TPostsListing> MakeListing(const TRunPosts& run, const TPostsQuery& query);

// The run's posts that the listing lists, in reading order, each row handed to found.
void SearchRows(const TRunPosts& run, const TPostsListing& listing,
                const std::function<void(const TPostRow&)>& found, const std::atomic<bool>& cancel,
                TPostsProgress& progress);

enum class TListingFormat { Csv, Json };
// The listing's bytes as velk-posts writes them (CSV as UTF-8 with a byte order mark), handed
// to write piece by piece. Returns how many posts it lists.
int64_t WriteListing(const TRunPosts& run, const TPostsListing& listing, TListingFormat format,
                     const std::function<void(std::string_view)>& write,
                     const std::atomic<bool>& cancel, TPostsProgress& progress);

}  // namespace app
