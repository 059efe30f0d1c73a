// The chart-data step: from a run's result to the numbers, labels and colours of its four
// charts. The HTML's SVG charts and the window's charts both draw from this, so they never
// disagree. Texts are UTF-8; colours are "#RRGGBB" from the Okabe-Ito palette, which stays
// distinguishable for the common kinds of colour blindness.
//
// - Activity: posts per period as bars stacked by the first members of the report (at most
//   kActivityMembers, bottom up in report order) and the rest as その他, with all counted
//   characters per period as a line. The period follows the span of the counted posts: days up
//   to kDaySpan days, weeks (from Monday) up to kMemberDaysSpan days, months up to kMonthSpan
//   months, years beyond. Every period from the first to the last is there, empty ones too.
// - Heatmap: posts per weekday (Monday first) and hour; its colours run from the fewest posts of
//   a cell to the most, so a long log whose every hour is busy still shows its quiet hours.
// - Members: own and quoted characters of the first members of the report (at most
//   kMembersShown), in report order.
// - Files: posts per entry of the request's log list, labelled with the file's name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/tally_result.h"

namespace exports {

inline constexpr size_t kActivityMembers = 8;
inline constexpr size_t kMembersShown = 20;
inline constexpr int64_t kDaySpan = 62;
inline constexpr int64_t kMonthSpan = 120;

// Okabe-Ito: orange, sky blue, bluish green, yellow, blue, vermillion, reddish purple, black.
inline constexpr const char* kPalette[8] = {"#E69F00", "#56B4E9", "#009E73", "#F0E442",
                                            "#0072B2", "#D55E00", "#CC79A7", "#000000"};
inline constexpr const char* kOthersColour = "#BBBBBB";
inline constexpr const char* kOwnColour = "#0072B2";
inline constexpr const char* kQuotedColour = "#E69F00";
inline constexpr const char* kFilesColour = "#009E73";
// The heatmap's scale runs from the lightest to the darkest of one hue, so it reads in grey too.
inline constexpr const char* kHeatLow = "#EFF3FF";
inline constexpr const char* kHeatHigh = "#08306B";
inline constexpr const char* kHeatEmpty = "#F7F7F7";

enum class TStep { Day, Week, Month, Year };

struct TSeries {
    std::string Name;    // the handle, or その他
    std::string Detail;  // the ID; empty for その他
    std::string Colour;
    std::vector<int64_t> Values;  // one per period
};

struct TActivityChart {
    std::string Title;
    TStep Step = TStep::Month;
    std::string StepName;  // 日ごと, 週ごと、月曜から, 月ごと, 年ごと; empty without periods
    std::vector<std::string> Periods;  // labels: yyyy-mm-dd (day, week's Monday), yyyy-mm, yyyy
    std::vector<TSeries> Posts;        // stacked bottom up
    std::vector<int64_t> Chars;        // all counted characters per period
    std::vector<int64_t> TotalPosts;   // all counted posts per period (the stack's height)
};

struct THeatmap {
    std::string Title;
    std::array<std::string, 7> Weekdays;             // 月 .. 日
    std::array<std::array<int64_t, 24>, 7> Posts{};  // [weekday][hour]
    int64_t Max = 0;
    int64_t Min = 0;  // the fewest posts of a cell that has any; 0 when none has
};

struct TMemberBars {
    std::string Title;
    std::vector<std::string> Names;    // handles
    std::vector<std::string> Details;  // IDs
    std::vector<int64_t> Own, Quoted;
    std::vector<std::string> Ratios;  // the quote ratio as the report rounds it: "40.54"
};

struct TFileBars {
    std::string Title;
    std::vector<std::string> Names;  // FileLabels
    std::vector<std::string> Paths;  // in full, UTF-8
    std::vector<int64_t> Posts;
};

struct TChartData {
    TActivityChart Activity;
    THeatmap Heatmap;
    TMemberBars Members;
    TFileBars Files;
};

TChartData MakeChartData(const engine::TTallyResult& result);

// A count axis from 0: Count steps of Step reach at least the largest value.
struct TAxisTicks {
    int64_t Step = 1;
    int64_t Count = 1;
    int64_t Top() const { return Step * Count; }
};
// The axis for values up to max that ends nearest above it in at most wanted + 1 nice steps (1,
// 2, 2.5, 5 times a power of ten, whole); of equal ends, the one whose number of steps is nearest
// wanted. So 1,026 runs to 1,200 in six steps of 200.
TAxisTicks CountTicks(int64_t max, int64_t wanted = 5);
// The least nice step that is at least raw (and at least 1): for an axis whose number of steps
// is already fixed.
int64_t NiceStep(double raw);

// The exact figures behind each mark of a chart, as pointing at it shows them (the SVG's titles
// and the window's tooltips say the same).
//
// The title with the period step: 発言の推移（月ごと）.
std::string ActivityTitle(const TActivityChart& chart);
// A period's bar: "1998-04: 発言数 6, 文字数 334".
std::string ActivityPeriodTip(const TActivityChart& chart, size_t period);
// One series' part of it: "1998-04 ひばり (MRB20001): 発言数 2".
std::string ActivitySeriesTip(const TActivityChart& chart, size_t series, size_t period);
// A point of the characters' line: "1998-04: 文字数 334".
std::string ActivityCharsTip(const TActivityChart& chart, size_t period);
// "月 9時: 発言数 2".
std::string HeatCellTip(const THeatmap& map, size_t weekday, size_t hour);
// "ひばり (MRB20001)".
std::string MemberName(const TMemberBars& bars, size_t member);
// "ひばり (MRB20001): 引用外 66, 引用 45, 計 111 (40.54%)".
std::string MemberTip(const TMemberBars& bars, size_t member);
// "ひばり (MRB20001): 引用外 66" and "ひばり (MRB20001): 引用 45".
std::string MemberOwnTip(const TMemberBars& bars, size_t member);
std::string MemberQuotedTip(const TMemberBars& bars, size_t member);
// "/logs/cafe.log: 発言数 3".
std::string FileTip(const TFileBars& bars, size_t file);

// Where a cell with posts stands on the heatmap's scale: 0.15 for map.Min (a step away from
// empty) to 1 for map.Max; 1 when the two are equal; 0 for none.
double HeatLevel(const THeatmap& map, int64_t posts);
// The colour of a cell with posts: kHeatLow to kHeatHigh by HeatLevel; kHeatEmpty for none.
std::string HeatColour(const THeatmap& map, int64_t posts);
// The scale's swatches: up to ten counts from map.Min to map.Max, both included; none when no
// cell has posts.
std::vector<int64_t> HeatScale(const THeatmap& map);

}  // namespace exports
