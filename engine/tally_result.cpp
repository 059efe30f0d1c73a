// The result collector: the ranking and the time aggregates over one pass of posts.
#include "engine/tally_result.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace engine {
namespace {

// The cell of key in a vector sorted by key: the last one in the common case of posts in time
// order, else found by binary search and inserted in place.
template <class Cell, class Key>
Cell& CellOf(std::vector<Cell>& cells, Key Cell::*key, Key value) {
    if (!cells.empty() && cells.back().*key == value) return cells.back();
    if (cells.empty() || cells.back().*key < value) {
        cells.emplace_back();
        cells.back().*key = value;
        return cells.back();
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), value,
                               [key](const Cell& c, Key v) { return c.*key < v; });
    if (at == cells.end() || (*at).*key != value) {
        at = cells.insert(at, Cell{});
        (*at).*key = value;
    }
    return *at;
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

void TResultCollector::Add(const MesRecord& post, size_t file) {
    const size_t member = ranking_.Add(post);
    if (member == TRankBuilder::kNotCounted) return;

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

    if (member == times_.size()) {
        times_.emplace_back();
        times_.back().First = times_.back().Last = StampOf(post);
    } else {
        TMemberTimes& t = times_[member];
        if (post.Posted < t.First.Posted) t.First = StampOf(post);
        if (post.Posted >= t.Last.Posted) t.Last = StampOf(post);
    }
    TMemberTimes& t = times_[member];
    CellOf(t.Months, &TMonthCounts::Month, lastMonth_).Counts.Add(post);
    if (result_.MemberDaysKept) CellOf(t.Days, &TDayPosts::Day, day).Posts += 1;
}

void TResultCollector::DropMemberDays() {
    result_.MemberDaysKept = false;
    for (TMemberTimes& t : times_) std::vector<TDayPosts>().swap(t.Days);
}

TTallyResult TResultCollector::Finish() {
    // The members' order of first counted post, before the sorts change it.
    std::vector<std::string> seen;
    seen.reserve(result_.Members.size());
    for (const RankRecord& m : result_.Members) seen.push_back(m.ID);
    SortRank(result_.Request, result_.Members);

    std::unordered_map<std::string_view, size_t> place;
    place.reserve(result_.Members.size());
    for (size_t i = 0; i < result_.Members.size(); ++i) place.emplace(result_.Members[i].ID, i);
    result_.Times.resize(result_.Members.size());
    for (size_t i = 0; i < seen.size() && i < times_.size(); ++i)
        result_.Times[place.at(seen[i])] = std::move(times_[i]);
    times_.clear();

    result_.Days.reserve(days_.size());
    for (const auto& [day, counts] : days_) result_.Days.push_back({day, counts});
    days_.clear();
    lastDayCell_ = days_.end();
    return std::move(result_);
}

}  // namespace engine
