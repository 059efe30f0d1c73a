// The result collector: the ranking and the time aggregates over one pass of posts.
#include "engine/tally_result.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace engine {
namespace {

// Sorts a log of cells by member and key and adds up the cells of one member and key.
template <class Entry, class Key, class Add>
void Merge(TPageLog<Entry>& log, Key Entry::*key, Add add) {
    std::sort(log.begin(), log.end(), [key](const Entry& a, const Entry& b) {
        return a.Member != b.Member ? a.Member < b.Member : a.*key < b.*key;
    });
    size_t out = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (out > 0 && log[out - 1].Member == log[i].Member && log[out - 1].*key == log[i].*key)
            add(log[out - 1], log[i]);
        else
            log[out++] = log[i];
    }
    log.resize(out);
}

// Appends a cell of a member whose latest cell left so far is `left`; a log that may repeat
// cells is merged first when it has doubled since its last merge.
template <class Log, class Entry, class Key, class Add>
void Append(Log& log, const Entry& entry, Key Entry::*key, Key& left, Add add) {
    if (entry.*key <= left) log.repeats = true;
    left = std::max(left, entry.*key);
    if (log.repeats && log.entries.size() >= std::max<size_t>(4096, 2 * log.merged)) {
        Merge(log.entries, key, add);
        log.merged = log.entries.size();
    }
    log.entries.push_back(entry);
}

// Visits the entries of log from the last to the first and empties it, the pages of what has
// been visited going back to the system a quarter MiB at a time.
template <class Entry, class Visit>
void DrainFromEnd(TPageLog<Entry>& log, Visit visit) {
    constexpr size_t kStep = (size_t{256} << 10) / sizeof(Entry);
    while (!log.empty()) {
        const size_t from = log.size() > kStep ? log.size() - kStep : 0;
        for (size_t k = log.size(); k-- > from;) visit(log[k]);
        log.resize(from);
        log.ReleaseTail();
    }
    log = TPageLog<Entry>();
}

void AddMonth(auto& into, const auto& from) {
    into.Counts.Add(from.Counts);
}

void AddDay(auto& into, const auto& from) {
    into.Posts += from.Posts;
}

TPostStamp StampOf(const MesRecord& post) {
    return {post.Number, post.RoomNo, post.Posted};
}

}  // namespace

TResultCollector::TResultCollector(const TallyRequest& request)
    : ranking_(result_.Request, result_.Members, result_.TopCharMes, result_.TopQuoteMes) {
    result_.Request = request;
    result_.Request.QuoteMatcher = nullptr;
    result_.TopCharMes = StartingTopPost();
    result_.TopQuoteMes = StartingTopPost();
    result_.Files.assign(request.CheckedFiles.size(), TCounts{});
    lastDayCell_ = days_.end();
}

void TResultCollector::Expect(std::string_view id) const {
    const size_t member = ranking_.Expect(id);
    if (member < members_.size()) __builtin_prefetch(&members_[member]);
}

size_t TResultCollector::Add(const MesRecord& post, size_t file) {
    const size_t member = ranking_.Add(post);
    if (member == TRankBuilder::kNotCounted) return member;

    const int64_t minutes = MinuteNumber(post.Posted);
    const int64_t day = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const int hour = static_cast<int>((minutes - day * 1440) / 60);
    if (day != lastDay_) {
        int y, m, d;
        DecodeDayNumber(day, y, m, d);
        lastDay_ = day;
        lastMonth_ = MonthIndex(y, m);
        lastWeekday_ = WeekdayOfDay(day);
        lastDayCell_ = days_.try_emplace(days_.end(), day);  // the hint fits posts in time order
        firstDay_ = std::min(firstDay_, day);
        finalDay_ = std::max(finalDay_, day);
        if (result_.MemberDaysKept && finalDay_ - firstDay_ + 1 > kMemberDaysSpan) DropMemberDays();
    }

    result_.Totals.Add(post);
    lastDayCell_->second.Add(post);
    result_.WeekHours[lastWeekday_][hour].Add(post);
    if (file < result_.Files.size()) result_.Files[file].Add(post);

    if (member == members_.size()) {
        members_.emplace_back();
        members_.back().First = members_.back().Last = StampOf(post);
    }
    TMemberState& m = members_[member];
    if (post.Posted < m.First.Posted) m.First = StampOf(post);
    if (post.Posted >= m.Last.Posted) m.Last = StampOf(post);
    if (m.Month != lastMonth_) {
        if (m.MonthCounts.Posts > 0)
            Append(monthLog_, TMonthEntry{static_cast<uint32_t>(member), m.Month, m.MonthCounts},
                   &TMonthEntry::Month, m.LeftMonth, AddMonth<TMonthEntry, TMonthEntry>);
        m.Month = lastMonth_;
        m.MonthCounts = TCounts{};
    }
    m.MonthCounts.Add(post);
    if (result_.MemberDaysKept) {
        if (m.Day != day) {
            if (m.DayPosts > 0)
                Append(dayLog_, TDayEntry{static_cast<uint32_t>(member), m.Day, m.DayPosts},
                       &TDayEntry::Day, m.LeftDay, AddDay<TDayEntry, TDayEntry>);
            m.Day = day;
            m.DayPosts = 0;
        }
        m.DayPosts += 1;
    }

    if (result_.Request.Threads) {
        if (member == threads_.size()) threads_.emplace_back();
        const uint32_t self = static_cast<uint32_t>(member);
        if (const auto answered = linker_.Link(file, post.RoomNo, post.Title, self)) {
            threads_[member].AnswersGiven += 1;
            threads_[*answered].AnswersReceived += 1;
            pairs_[uint64_t{self} << 32 | *answered] += 1;
        } else {
            threads_[member].ThreadsStarted += 1;
        }
    }
    return member;
}

// The members' threads in report order, each with its most frequent partners.
void TResultCollector::FinishThreads() {
    std::vector<TMemberThreads>& out = result_.Threads;
    out.assign(result_.Members.size(), TMemberThreads{});
    for (size_t i = 0; i < threads_.size(); ++i) {
        TMemberThreads& t = out[placeOf_[i]];
        t.ThreadsStarted = threads_[i].ThreadsStarted;
        t.AnswersGiven = threads_[i].AnswersGiven;
        t.AnswersReceived = threads_[i].AnswersReceived;
    }
    for (const auto& [pair, answers] : pairs_) {
        const size_t from = placeOf_[pair >> 32], to = placeOf_[pair & 0xFFFFFFFF];
        out[from].Answered.push_back({to, answers});
        out[to].AnsweredBy.push_back({from, answers});
    }
    const auto keepMost = [](std::vector<TThreadPartner>& list) {
        const auto first = [](const TThreadPartner& a, const TThreadPartner& b) {
            return a.Answers != b.Answers ? a.Answers > b.Answers : a.Member < b.Member;
        };
        const size_t keep = std::min(list.size(), kThreadPartners);
        std::partial_sort(list.begin(), list.begin() + static_cast<ptrdiff_t>(keep), list.end(),
                          first);
        list.resize(keep);
        list.shrink_to_fit();
    };
    for (TMemberThreads& t : out) {
        keepMost(t.Answered);
        keepMost(t.AnsweredBy);
    }
    threads_.clear();
    pairs_.clear();
}

void TResultCollector::DropMemberDays() {
    result_.MemberDaysKept = false;
    dayLog_ = {};
    for (TMemberState& m : members_) m.DayPosts = 0;
}

TTallyResult TResultCollector::Finish() {
    // The members are numbered in the order of their first counted post; the sorts tell where
    // each number ends.
    std::vector<size_t> from;
    SortRank(result_.Request, result_.Members, &from);
    std::vector<size_t>& placeOf = placeOf_;
    placeOf.assign(from.size(), 0);
    for (size_t k = 0; k < from.size(); ++k) placeOf[from[k]] = k;
    result_.Times.resize(result_.Members.size());
    // Each member's current cells join the logs; a log without repeats is ascending for each
    // member already, so handing its cells out in order is enough.
    for (size_t i = 0; i < members_.size(); ++i) {
        TMemberState& m = members_[i];
        const uint32_t member = static_cast<uint32_t>(i);
        if (m.MonthCounts.Posts > 0)
            Append(monthLog_, TMonthEntry{member, m.Month, m.MonthCounts}, &TMonthEntry::Month,
                   m.LeftMonth, AddMonth<TMonthEntry, TMonthEntry>);
        if (m.DayPosts > 0)
            Append(dayLog_, TDayEntry{member, m.Day, m.DayPosts}, &TDayEntry::Day, m.LeftDay,
                   AddDay<TDayEntry, TDayEntry>);
    }
    if (monthLog_.repeats)
        Merge(monthLog_.entries, &TMonthEntry::Month, AddMonth<TMonthEntry, TMonthEntry>);
    if (dayLog_.repeats) Merge(dayLog_.entries, &TDayEntry::Day, AddDay<TDayEntry, TDayEntry>);
    for (size_t i = 0; i < placeOf.size(); ++i) {
        result_.Times[placeOf[i]].First = members_[i].First;
        result_.Times[placeOf[i]].Last = members_[i].Last;
    }
    // Each member's cells in one allocation, counted first. They are handed over from the logs'
    // ends as the logs give their memory back (on a log of many years and members the cells are
    // most of the run's memory, and are so not held twice), each member's then in descending
    // order, turned round at the end.
    std::vector<std::pair<uint32_t, uint32_t>> cells(placeOf.size());
    for (const TMonthEntry& e : monthLog_.entries) ++cells[e.Member].first;
    for (const TDayEntry& e : dayLog_.entries) ++cells[e.Member].second;
    for (size_t i = 0; i < placeOf.size(); ++i) {
        result_.Times[placeOf[i]].Months.reserve(cells[i].first);
        result_.Times[placeOf[i]].Days.reserve(cells[i].second);
    }
    DrainFromEnd(monthLog_.entries, [&](const TMonthEntry& e) {
        result_.Times[placeOf[e.Member]].Months.push_back({e.Month, e.Counts});
    });
    DrainFromEnd(dayLog_.entries, [&](const TDayEntry& e) {
        result_.Times[placeOf[e.Member]].Days.push_back({e.Day, e.Posts});
    });
    for (TMemberTimes& t : result_.Times) {
        std::reverse(t.Months.begin(), t.Months.end());
        std::reverse(t.Days.begin(), t.Days.end());
    }
    if (result_.Request.Threads) FinishThreads();
    monthLog_ = {};
    dayLog_ = {};
    members_.clear();

    result_.Days.reserve(days_.size());
    for (const auto& [day, counts] : days_) result_.Days.push_back({day, counts});
    days_.clear();
    lastDayCell_ = days_.end();
    return std::move(result_);
}

}  // namespace engine
