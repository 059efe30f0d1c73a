/*
 * Turns a tally result into the data for four charts (activity over time, a weekday-by-hour
 * heatmap, members' own and quoted characters, and posts per log file) and supplies the axis
 * steps, tooltip texts and heat colours drawn from it. MakeChartData builds each chart
 * independently from the one result. The tip and colour functions afterwards read only those
 * finished charts, indexing them by period, series, member, file or cell, so each index must lie
 * within the vectors the builders filled. The activity chart chooses one step and maps days and
 * months to period indexes through TPeriods, which also labels them. NiceStep and CountTicks pick
 * axis steps from one list of 1, 2, 2.5 and 5 times powers of ten.
 */
#include "exports/chart_data.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/report.h"
#include "exports/export_text.h"
#include "exports/texts.h"

namespace exports {
namespace {

int64_t MondayOf(int64_t day) {
    return day - engine::WeekdayOfDay(day);
}

int32_t MonthOfDay(int64_t day) {
    int y, m, d;
    engine::DecodeDayNumber(day, y, m, d);
    return engine::MonthIndex(y, m);
}

int32_t YearOfMonth(int32_t month) {
    // Floor division by 12 for negative indexes too: 11 gives 0, -1 gives -1 and -13 gives -2, so
    // year periods stay contiguous across zero.
    return month >= 0 ? month / 12 : -((-month + 11) / 12);
}

// The periods of a step: the index of a day's period, and the label of an index.
struct TPeriods {
    TStep step;
    int64_t firstDay;
    int32_t firstMonth;

    // Period indexes count from the period holding firstDay; a week index is the distance between
    // the two days' week starts divided by 7, so any two days of one week share an index.
    int64_t OfDay(int64_t day) const {
        switch (step) {
            case TStep::Day:
                return day - firstDay;
            case TStep::Week:
                return (MondayOf(day) - MondayOf(firstDay)) / 7;
            case TStep::Month:
                return MonthOfDay(day) - firstMonth;
            case TStep::Year:
                return YearOfMonth(MonthOfDay(day)) - YearOfMonth(firstMonth);
        }
        return 0;
    }
    int64_t OfMonth(int32_t month) const {
        return step == TStep::Month ? month - firstMonth
                                    : YearOfMonth(month) - YearOfMonth(firstMonth);
    }
    std::string Label(int64_t index) const {
        switch (step) {
            case TStep::Day:
                return IsoDate(firstDay + index);
            case TStep::Week:
                return IsoDate(MondayOf(firstDay) + 7 * index);
            case TStep::Month:
                return IsoMonth(static_cast<int32_t>(firstMonth + index));
            case TStep::Year:
                return std::to_string(YearOfMonth(firstMonth) + index);
        }
        return {};
    }
};

TActivityChart Activity(const engine::TTallyResult& result) {
    TActivityChart chart;
    chart.Title = text::kActivityTitle;
    // With no days there are no periods, step or series; only the title is set.
    if (result.Days.empty()) return chart;
    // Days is read as ordered, front first and back last: the period count comes from lastDay
    // alone.
    const int64_t firstDay = result.Days.front().Day, lastDay = result.Days.back().Day;
    const int32_t firstMonth = MonthOfDay(firstDay), lastMonth = MonthOfDay(lastDay);
    TPeriods periods{TStep::Year, firstDay, firstMonth};
    // Days and weeks need each member's days, which a run keeps for short spans only.
    const bool memberDays = result.MemberDaysKept;
    // The finest step whose span limit the result fits is taken: days, then weeks, both only when
    // member days were kept, then months; years take the rest.
    if (lastDay - firstDay + 1 <= kDaySpan && memberDays) {
        periods.step = TStep::Day;
        chart.StepName = text::kStepDay;
    } else if (lastDay - firstDay + 1 <= engine::kMemberDaysSpan && memberDays) {
        periods.step = TStep::Week;
        chart.StepName = text::kStepWeek;
    } else if (lastMonth - firstMonth + 1 <= kMonthSpan) {
        periods.step = TStep::Month;
        chart.StepName = text::kStepMonth;
    } else {
        chart.StepName = text::kStepYear;
    }
    chart.Step = periods.step;
    // Every period from the first to the last gets a slot, empty ones included, so all the chart's
    // vectors share one length.
    const size_t count = static_cast<size_t>(periods.OfDay(lastDay)) + 1;
    for (size_t i = 0; i < count; ++i) chart.Periods.push_back(periods.Label(i));
    chart.Chars.assign(count, 0);
    chart.TotalPosts.assign(count, 0);
    for (const engine::TDayCounts& d : result.Days) {
        const size_t at = static_cast<size_t>(periods.OfDay(d.Day));
        chart.Chars[at] += d.Counts.TotalChars();
        chart.TotalPosts[at] += d.Counts.Posts;
    }
    const size_t shown = std::min(kActivityMembers, result.Members.size());
    // others starts as each period's total and loses each shown member's posts; what remains
    // becomes the last series.
    std::vector<int64_t> others = chart.TotalPosts;
    for (size_t m = 0; m < shown; ++m) {
        TSeries series;
        series.Name = LogText(result.Members[m].Handle);
        series.Detail = LogText(result.Members[m].ID);
        series.Colour = kPalette[m];
        series.Values.assign(count, 0);
        // Times and Members share their order, so index m names the same member in both.
        const engine::TMemberTimes& times = result.Times[m];
        // Day and week steps read the member's daily posts; month and year steps read the monthly
        // counts.
        if (periods.step == TStep::Day || periods.step == TStep::Week) {
            for (const engine::TDayPosts& d : times.Days)
                series.Values[static_cast<size_t>(periods.OfDay(d.Day))] += d.Posts;
        } else {
            for (const engine::TMonthCounts& c : times.Months)
                series.Values[static_cast<size_t>(periods.OfMonth(c.Month))] += c.Counts.Posts;
        }
        for (size_t i = 0; i < count; ++i) others[i] -= series.Values[i];
        chart.Posts.push_back(std::move(series));
    }
    // The others series appears only when some members were left out.
    if (result.Members.size() > shown) {
        TSeries series;
        series.Name = text::kOthers;
        series.Colour = kOthersColour;
        series.Values = std::move(others);
        chart.Posts.push_back(std::move(series));
    }
    return chart;
}

THeatmap Heatmap(const engine::TTallyResult& result) {
    THeatmap map;
    map.Title = text::kHeatmapTitle;
    for (size_t w = 0; w < 7; ++w) {
        map.Weekdays[w] = text::kWeekdays[w];
        for (size_t h = 0; h < 24; ++h) {
            map.Posts[w][h] = result.WeekHours[w][h].Posts;
            map.Max = std::max(map.Max, map.Posts[w][h]);
            // Min is the smallest nonzero cell, or 0 when every cell is empty, so empty hours do
            // not lower the colour scale.
            if (map.Posts[w][h] > 0 && (map.Min == 0 || map.Posts[w][h] < map.Min))
                map.Min = map.Posts[w][h];
        }
    }
    return map;
}

TMemberBars Members(const engine::TTallyResult& result) {
    TMemberBars bars;
    bars.Title = text::kMembersTitle;
    const size_t shown = std::min(kMembersShown, result.Members.size());
    for (size_t i = 0; i < shown; ++i) {
        const engine::RankRecord& m = result.Members[i];
        bars.Names.push_back(LogText(m.Handle));
        bars.Details.push_back(LogText(m.ID));
        bars.Own.push_back(m.TotalChars - m.QuotedChars);
        bars.Quoted.push_back(m.QuotedChars);
        bars.Ratios.push_back(RatioNumber(m.QuotedChars, m.TotalChars));
    }
    return bars;
}

TFileBars Files(const engine::TTallyResult& result) {
    TFileBars bars;
    bars.Title = text::kFilesTitle;
    // Names come from the checked files while Paths and Posts walk result.Files, so the two lists
    // are read as parallel.
    bars.Names = FileLabels(result.Request.CheckedFiles);
    for (size_t i = 0; i < result.Files.size(); ++i) {
        bars.Paths.push_back(PathText(result.Request.CheckedFiles[i]));
        bars.Posts.push_back(result.Files[i].Posts);
    }
    return bars;
}

}  // namespace

TChartData MakeChartData(const engine::TTallyResult& result) {
    return {Activity(result), Heatmap(result), Members(result), Files(result)};
}

namespace {

// The steps an axis may take, ascending, up to the first at least upTo: 1, 2 and 5 times a
// power of ten, and 2.5 times one from 25 up (counts are whole).
std::vector<int64_t> NiceSteps(int64_t upTo) {
    std::vector<int64_t> steps;
    for (int64_t power = 1;; power *= 10) {
        // The zero marks the 2.5 step skipped at power 1, because counts are whole: the list runs
        // 1, 2, 5, 10, 20, 25, 50, 100 and on.
        for (int64_t step : {power, 2 * power, power >= 10 ? 5 * power / 2 : 0, 5 * power}) {
            if (step == 0) continue;
            steps.push_back(step);
            if (step >= upTo) return steps;
        }
        if (power > INT64_MAX / 10) return steps;  // 5 * 10^18 is the last that fits
    }
}

}  // namespace

int64_t NiceStep(double raw) {
    // Raw values below 1 give 1; otherwise the result is the smallest listed step not below raw,
    // so 3.2 gives 5 and 26 gives 50.
    const double least = std::max(raw, 1.0);
    const std::vector<int64_t> steps =
        NiceSteps(least >= 9e18 ? INT64_MAX : static_cast<int64_t>(std::ceil(least)));
    for (int64_t step : steps)
        if (static_cast<double>(step) >= raw) return step;
    return steps.back();
}

TAxisTicks CountTicks(int64_t max, int64_t wanted) {
    max = std::max<int64_t>(max, 1);
    TAxisTicks best;
    bool found = false;
    for (int64_t step : NiceSteps(max)) {
        // The count is max over step, rounded up: max 37 with step 10 needs 4 ticks, reaching 40.
        const int64_t count = max / step + (max % step != 0);
        // Steps needing more than wanted + 1 ticks are skipped, and so are those whose step times
        // count would overflow.
        if (count > wanted + 1 || step > INT64_MAX / count) continue;
        // The lowest reach wins, and ties go to the count nearest wanted: for max 37 and wanted 5,
        // steps 1, 2 and 5 need too many ticks, 10 gives 4 ticks reaching 40, and 20 gives 2 ticks
        // reaching 40 but lies farther from 5, so 10 is kept.
        const bool better = !found || step * count < best.Top() ||
                            (step * count == best.Top() &&
                             std::abs(count - wanted) < std::abs(best.Count - wanted));
        if (better) best = {step, count};
        found = true;
    }
    return best;
}

namespace {

std::string Posts(int64_t n) {
    return std::string(text::kPostsAxis) + " " + engine::FormatComma(n);
}

std::string Chars(int64_t n) {
    return std::string(text::kCharsAxis) + " " + engine::FormatComma(n);
}

}  // namespace

std::string ActivityTitle(const TActivityChart& chart) {
    // Full-width parentheses enclose the step name; an empty step name, left by a result with no
    // days, leaves the bare title.
    return chart.StepName.empty() ? chart.Title : chart.Title + "（" + chart.StepName + "）";
}

std::string ActivityPeriodTip(const TActivityChart& chart, size_t period) {
    return chart.Periods[period] + ": " + Posts(chart.TotalPosts[period]) + ", " +
           Chars(chart.Chars[period]);
}

std::string ActivitySeriesTip(const TActivityChart& chart, size_t series, size_t period) {
    const TSeries& s = chart.Posts[series];
    std::string name = s.Name;
    if (!s.Detail.empty()) name += " (" + s.Detail + ")";
    return chart.Periods[period] + " " + name + ": " + Posts(s.Values[period]);
}

std::string ActivityCharsTip(const TActivityChart& chart, size_t period) {
    return chart.Periods[period] + ": " + Chars(chart.Chars[period]);
}

std::string HeatCellTip(const THeatmap& map, size_t weekday, size_t hour) {
    return map.Weekdays[weekday] + " " + std::to_string(hour) + std::string(text::kHourUnit) +
           ": " + Posts(map.Posts[weekday][hour]);
}

std::string MemberName(const TMemberBars& bars, size_t member) {
    return bars.Names[member] + " (" + bars.Details[member] + ")";
}

std::string MemberTip(const TMemberBars& bars, size_t member) {
    const int64_t own = bars.Own[member], quoted = bars.Quoted[member];
    return MemberName(bars, member) + ": " + std::string(text::kOwnChars) + " " +
           engine::FormatComma(own) + ", " + std::string(text::kQuotedChars) + " " +
           engine::FormatComma(quoted) + ", " + std::string(text::kTotal) + " " +
           engine::FormatComma(own + quoted) + " (" + bars.Ratios[member] + "%)";
}

std::string MemberOwnTip(const TMemberBars& bars, size_t member) {
    return MemberName(bars, member) + ": " + std::string(text::kOwnChars) + " " +
           engine::FormatComma(bars.Own[member]);
}

std::string MemberQuotedTip(const TMemberBars& bars, size_t member) {
    return MemberName(bars, member) + ": " + std::string(text::kQuotedChars) + " " +
           engine::FormatComma(bars.Quoted[member]);
}

std::string FileTip(const TFileBars& bars, size_t file) {
    return bars.Paths[file] + ": " + Posts(bars.Posts[file]);
}

double HeatLevel(const THeatmap& map, int64_t posts) {
    if (posts <= 0 || map.Max <= 0) return 0;
    if (map.Max <= map.Min) return 1;
    // Posts outside Min to Max are clamped; with Min 2 and Max 10, 6 posts give t = 0.5 and a
    // level of 0.575.
    const double t = static_cast<double>(std::clamp(posts, map.Min, map.Max) - map.Min) /
                     static_cast<double>(map.Max - map.Min);
    // The fewest posts are already a step away from empty.
    return 0.15 + 0.85 * t;
}

std::string HeatColour(const THeatmap& map, int64_t posts) {
    if (posts <= 0 || map.Max <= 0) return kHeatEmpty;
    // Reads two hex digits per channel after the leading '#' of a colour written as #RRGGBB.
    auto channel = [](const char* hex, int at) {
        return std::stoi(std::string(hex + 1 + 2 * at, 2), nullptr, 16);
    };
    const double t = HeatLevel(map, posts);
    char out[8];
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
        const int lo = channel(kHeatLow, c), hi = channel(kHeatHigh, c);
        // A linear blend between the two colours, rounded to the nearest integer; t within 0 to 1
        // keeps each channel between the two ends.
        rgb[c] = static_cast<int>(lo + (hi - lo) * t + 0.5);
    }
    std::snprintf(out, sizeof out, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return out;
}

std::vector<int64_t> HeatScale(const THeatmap& map) {
    std::vector<int64_t> steps;
    if (map.Max <= 0) return steps;
    const int64_t span = map.Max - map.Min;
    // At most 10 evenly spread steps from Min to Max: Min 3 and Max 7 give 3 to 7 one apart, and
    // Min 1 and Max 100 give 1, 12, 23 and on up to 100.
    const int64_t n = std::min<int64_t>(10, span + 1);
    // A Min equal to Max gives a single step.
    if (n == 1) return {map.Max};
    for (int64_t k = 0; k < n; ++k) steps.push_back(map.Min + span * k / (n - 1));
    return steps;
}

}  // namespace exports
