// TTallyResult: all that one tally run found, gathered in the run's single pass over the logs.
// The report, the exports and the charts are printers of this one value.
//
// Every figure comes from the counted posts only: those inside the period that are not deleted
// posts, exactly the posts the ranking sums (the collector takes the ranking's word for each
// post). So the days, the weekday-hour cells and the files each add up to the report's totals,
// and each member's months to that member's figures.
//
// No list of posts is kept. The time aggregates are bounded by the calendar (a cell per day with
// a counted post, 7 x 24 weekday-hour cells), by the request's files and by the members: a cell
// per month in which a member posted and, only while the counted posts span at most
// kMemberDaysSpan days, a cell per day in which a member posted (what a chart by days or weeks
// needs; past that span charts go by months and the day cells are dropped).
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/page_log.h"
#include "engine/post_records.h"
#include "engine/ranking.h"
#include "engine/tally_request.h"
#include "engine/threads.h"

namespace engine {

// Posts and their characters.
struct TCounts {
    int64_t Posts = 0;
    int64_t OwnChars = 0;  // the title and the unquoted body lines (PureChars)
    int64_t QuotedChars = 0;

    int64_t TotalChars() const { return OwnChars + QuotedChars; }
    void Add(const MesRecord& post) {
        Posts += 1;
        OwnChars += post.PureChars;
        QuotedChars += post.QuotedChars;
    }
    void Add(const TCounts& other) {
        Posts += other.Posts;
        OwnChars += other.OwnChars;
        QuotedChars += other.QuotedChars;
    }
    bool operator==(const TCounts&) const = default;
};

// Enough of a post to name it: its number, room and time.
struct TPostStamp {
    int32_t Number = 0;
    int32_t RoomNo = 0;
    TDateTime Posted = 0;
    bool operator==(const TPostStamp&) const = default;
};

struct TDayCounts {
    int64_t Day = 0;  // day number (DayNumber)
    TCounts Counts;
};

// A month as year * 12 + month - 1.
inline int32_t MonthIndex(int year, int month) {
    return year * 12 + month - 1;
}

struct TMonthCounts {
    int32_t Month = 0;  // MonthIndex
    TCounts Counts;
};

struct TDayPosts {
    int64_t Day = 0;
    int64_t Posts = 0;
};

// Each member's figures over time.
struct TMemberTimes {
    // The earliest and the latest counted post; of posts at the same minute, the first read is
    // the first and the last read the last.
    TPostStamp First, Last;
    std::vector<TMonthCounts> Months;  // ascending, months with a counted post only
    std::vector<TDayPosts> Days;       // ascending; kept only as TTallyResult::MemberDaysKept says
};

// A member another answered (threads.h), and how often.
struct TThreadPartner {
    size_t Member = 0;  // place in TTallyResult::Members
    int64_t Answers = 0;
    bool operator==(const TThreadPartner&) const = default;
};

// The most partners a member's lists name.
inline constexpr size_t kThreadPartners = 5;

// Each member's part in the threads of the counted posts (threads.h).
struct TMemberThreads {
    int64_t ThreadsStarted = 0;   // posts that answer none: each the first of its thread
    int64_t AnswersGiven = 0;     // posts that answer one
    int64_t AnswersReceived = 0;  // posts, the member's own among them, that answer one of theirs
    // Whom the member answered most, and who answered the member most: at most kThreadPartners,
    // the most answers first, and of equal counts the one first in the report.
    std::vector<TThreadPartner> Answered, AnsweredBy;
};

// A day cell per member is kept while the counted posts span at most this many days (53 weeks).
inline constexpr int64_t kMemberDaysSpan = 371;

// Weekdays from Monday (0) to Sunday (6), as ISO 8601 counts them.
inline int WeekdayOfDay(int64_t dayNumber) {
    // Day 0, 1899-12-30, was a Saturday.
    return static_cast<int>(((dayNumber + 5) % 7 + 7) % 7);
}

struct TTallyResult {
    // The run's inputs, the quote matcher left out (QuoteMatcher is null).
    TallyRequest Request;
    // The quote pattern as the caller describes its matcher (CP932); empty when not told.
    std::string QuotePattern;

    RankList Members;                   // in report order
    std::vector<TMemberTimes> Times;    // one per member, in the same order
    MesRecord TopCharMes, TopQuoteMes;  // the two record posts (StartingTopPost when none)

    TCounts Totals;
    std::vector<TDayCounts> Days;                        // ascending, days with a counted post only
    std::array<std::array<TCounts, 24>, 7> WeekHours{};  // [WeekdayOfDay][hour]
    std::vector<TCounts> Files;  // one per entry of Request.CheckedFiles, in its order
    // How each entry of Request.CheckedFiles was read, in its order (none in a run that failed).
    // Not part of the report or the exports: the edges tell it beside them.
    std::vector<TLogReading> Reads;
    // Whether every member's Times[i].Days is filled: the counted posts span at most
    // kMemberDaysSpan days (a run without counted posts too).
    bool MemberDaysKept = true;
    // One per member in the same order, when the request asked for them (Request.Threads);
    // otherwise empty.
    std::vector<TMemberThreads> Threads;
};

// Gathers a TTallyResult from the posts of a run as they are read: the ranking and the time
// aggregates are two receivers of each post. Add raises what the ranking raises (an unreadable
// period bound); the post then counts nowhere.
class TResultCollector {
public:
    explicit TResultCollector(const TallyRequest& request);
    TResultCollector(const TResultCollector&) = delete;
    TResultCollector& operator=(const TResultCollector&) = delete;

    // One complete post, read from the request's entry file. Returns the index of its member in
    // order of first counted post, or TRankBuilder::kNotCounted.
    size_t Add(const MesRecord& post, size_t file);
    // Whether Add would count the post, adding nothing (TRankBuilder::Counts).
    bool Counts(const MesRecord& post) { return ranking_.Counts(post); }
    // A post of the member with this ID begins (TRankBuilder::Expect): the member's figures are
    // fetched into the cache before Add needs them.
    void Expect(std::string_view id) const;
    // Ranks the members (SortRank) and hands over the result; the collector is spent.
    TTallyResult Finish();
    // After Finish: the place in the result's Members of each member by order of first counted
    // post.
    const std::vector<size_t>& ReportPlaces() const { return placeOf_; }

private:
    // A member's first and last post and its current month and day cells. A cell goes to the
    // log below when the member's next post falls in another month (day), so a post touches
    // this state and appends at most to the end of a log, whatever the number of members.
    struct TMemberState {
        TPostStamp First, Last;
        int32_t Month = INT32_MIN;
        TCounts MonthCounts;
        int64_t Day = INT64_MIN;
        int64_t DayPosts = 0;
        // The latest month (day) left in a log: a cell left at or before it may repeat one.
        int32_t LeftMonth = INT32_MIN;
        int64_t LeftDay = INT64_MIN;
    };
    struct TMonthEntry {
        uint32_t Member;
        int32_t Month;
        TCounts Counts;
    };
    struct TDayEntry {
        uint32_t Member;
        int64_t Day;
        int64_t Posts;
    };
    void DropMemberDays();
    void FinishThreads();

    TTallyResult result_;
    TRankBuilder ranking_;  // fills result_'s members and record posts
    // By member in order of first counted post, as the ranking numbers them before sorting.
    std::vector<TMemberState> members_;
    // Cells left behind, in the order left: for each member ascending, unless logs read out of
    // time order left a member's month (day) twice. Such a log is sorted and merged whenever it
    // has doubled, so it never holds more than twice the cells there are.
    template <class Entry>
    struct TCellLog {
        TPageLog<Entry> entries;
        size_t merged = 0;
        bool repeats = false;
    };
    TCellLog<TMonthEntry> monthLog_;
    TCellLog<TDayEntry> dayLog_;
    std::map<int64_t, TCounts> days_;
    // The day of the last post and what it decodes to, since posts come mostly in time order.
    int64_t lastDay_ = INT64_MIN;
    int32_t lastMonth_ = 0;
    int lastWeekday_ = 0;
    std::map<int64_t, TCounts>::iterator lastDayCell_;
    int64_t firstDay_ = INT64_MAX, finalDay_ = INT64_MIN;
    // Threads, by member in order of first counted post: the posts of each topic's latest, the
    // counts, and the answers of each pair (answerer << 32 | answered).
    TThreadLinker<uint32_t> linker_;
    std::vector<TMemberThreads> threads_;
    std::unordered_map<uint64_t, int64_t> pairs_;
    std::vector<size_t> placeOf_;
};

}  // namespace engine
