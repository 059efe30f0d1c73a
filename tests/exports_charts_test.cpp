// The chart-data step and the SVG writer: the period by span, the stacks adding up to the posts
// of each period, the top members and the rest, the heatmap, the members' and files' bars and
// their labels; the SVG's hover titles carry every value; escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "engine/date_time.h"
#include "exports/chart_data.h"
#include "exports/export_text.h"
#include "exports/svg_charts.h"
#include "exports/texts.h"
#include "exports_test_util.h"

using namespace exports;
using namespace exports_test;

namespace {

// A post of member i (IDs and handles apart) on the given day number.
TPost PostOn(int64_t dayNumber, int member, int64_t own = 10, int hour = 12) {
    // The day number is decoded back to year, month and day because TPost holds a calendar date.
    // The minute is always 0. Member 12 gets ID ABC00012 and handle m12.
    int y, m, d;
    engine::DecodeDayNumber(dayNumber, y, m, d);
    char id[16];
    std::snprintf(id, sizeof id, "ABC%05d", member);
    return {id, "m" + std::to_string(member), y, m, d, hour, 0, own};
}

size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    // The search restarts one byte after each hit, so overlapping hits count: "aa" occurs twice in
    // "aaa".
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(ChartData, PeriodFollowsTheSpan) {
    // Weeks are labelled by their Monday, so a span starting on this Wednesday opens with the
    // label 1998-03-30.
    const int64_t first = engine::DayNumber(1998, 4, 1);  // a Wednesday
    const struct {
        int64_t lastDay;  // days after the first
        TStep step;
        size_t periods;
        const char* firstLabel;
        const char* lastLabel;
    } cases[] = {
        {0, TStep::Day, 1, "1998-04-01", "1998-04-01"},
        {61, TStep::Day, 62, "1998-04-01", "1998-06-01"},
        {62, TStep::Week, 10, "1998-03-30", "1998-06-01"},
        {370, TStep::Week, 54, "1998-03-30", "1999-04-05"},
        {371, TStep::Month, 13, "1998-04", "1999-04"},
        // 1998-04 to 2008-03: 120 months.
        {engine::DayNumber(2008, 3, 31) - first, TStep::Month, 120, "1998-04", "2008-03"},
        {engine::DayNumber(2008, 4, 1) - first, TStep::Year, 11, "1998", "2008"},
    };
    for (const auto& c : cases) {
        const TChartData data =
            MakeChartData(Result({PostOn(first, 1), PostOn(first + c.lastDay, 2)}));
        const TActivityChart& a = data.Activity;
        SCOPED_TRACE(c.lastDay);
        EXPECT_EQ(a.Step, c.step);
        ASSERT_EQ(a.Periods.size(), c.periods);
        EXPECT_EQ(a.Periods.front(), c.firstLabel);
        EXPECT_EQ(a.Periods.back(), c.lastLabel);
        // With one period both posts land in it. Otherwise the first period holds only the first
        // post and the last period only the second.
        EXPECT_EQ(a.TotalPosts.front(), c.periods == 1 ? 2 : 1);
        EXPECT_EQ(a.TotalPosts.back(), c.periods == 1 ? 2 : 1);
        // Each PostOn defaults to 10 characters of its own, so the two posts add up to 20 across
        // all periods.
        EXPECT_EQ(std::accumulate(a.Chars.begin(), a.Chars.end(), int64_t{0}), 20);
        for (const TSeries& s : a.Posts) ASSERT_EQ(s.Values.size(), c.periods);
    }
}

TEST(ChartData, StacksOfTheTopMembersAndTheRest) {
    // Twelve members over three months; member i posts i + 1 times, so the report's order (by
    // characters) is member 12 first.
    const int64_t first = engine::DayNumber(1998, 1, 10);
    std::vector<TPost> posts;
    for (int m = 1; m <= 12; ++m)
        for (int k = 0; k <= m; ++k) posts.push_back(PostOn(first + (k * 7 + m) % 80, m, 5 + m));
    const engine::TTallyResult r = Result(posts);
    const TActivityChart a = MakeChartData(r).Activity;
    EXPECT_EQ(a.Step, TStep::Week);
    // One series for each top member, plus one for everyone else.
    ASSERT_EQ(a.Posts.size(), kActivityMembers + 1);
    for (size_t i = 0; i < kActivityMembers; ++i) {
        // Series follow r.Members order. Names are handles turned from CP932 to UTF-8, the detail
        // is the ID, and colours come from the palette by position.
        EXPECT_EQ(a.Posts[i].Name, sjis::Cp932ToUtf8(r.Members[i].Handle));
        EXPECT_EQ(a.Posts[i].Detail, r.Members[i].ID);
        EXPECT_EQ(a.Posts[i].Colour, kPalette[i]);
        // Each series holds the member's posts.
        EXPECT_EQ(std::accumulate(a.Posts[i].Values.begin(), a.Posts[i].Values.end(), int64_t{0}),
                  r.Members[i].Posts);
    }
    EXPECT_EQ(a.Posts.back().Name, text::kOthers);
    EXPECT_EQ(a.Posts.back().Colour, kOthersColour);
    int64_t others = 0;
    // The rest series must hold exactly the posts of every member past the top ones.
    for (size_t i = kActivityMembers; i < r.Members.size(); ++i) others += r.Members[i].Posts;
    EXPECT_EQ(
        std::accumulate(a.Posts.back().Values.begin(), a.Posts.back().Values.end(), int64_t{0}),
        others);
    // No value may be negative, and each period's stack must equal that period's total posts.
    for (size_t p = 0; p < a.Periods.size(); ++p) {
        int64_t stack = 0;
        for (const TSeries& s : a.Posts) {
            EXPECT_GE(s.Values[p], 0);
            stack += s.Values[p];
        }
        EXPECT_EQ(stack, a.TotalPosts[p]) << a.Periods[p];
    }

    // By months the same stacks come from the members' months.
    std::vector<TPost> longer = posts;
    // One post 400 days later stretches the span past 371 days, so the step becomes months.
    longer.push_back(PostOn(first + 400, 1));
    const TActivityChart m = MakeChartData(Result(longer)).Activity;
    EXPECT_EQ(m.Step, TStep::Month);
    for (size_t p = 0; p < m.Periods.size(); ++p) {
        int64_t stack = 0;
        for (const TSeries& s : m.Posts) stack += s.Values[p];
        EXPECT_EQ(stack, m.TotalPosts[p]) << m.Periods[p];
    }

    // Eight members or fewer: no その他.
    const TActivityChart few = MakeChartData(Result({PostOn(first, 1), PostOn(first, 2)})).Activity;
    // Two members give two series and nothing for the rest.
    EXPECT_EQ(few.Posts.size(), 2u);
}

TEST(ChartData, HeatmapMembersAndFiles) {
    std::vector<TPost> posts;
    const int64_t monday = engine::DayNumber(1998, 4, 6);
    for (int m = 1; m <= 25; ++m) {
        // Member m posts on weekday m % 7 (Monday is 0) at hour m % 24, with 100 - m characters of
        // its own. For example, member 8 lands on Tuesday at 08:00.
        TPost p = PostOn(monday + m % 7, m, 100 - m, m % 24);
        p.quoted = m;
        // The 13 odd-numbered members go to file 1. The 12 even ones, together with the extra post
        // below, make file 0's 13.
        p.file = m % 2;
        posts.push_back(p);
    }
    posts.push_back(PostOn(monday + 1, 8, 1, 8));  // member 8's cell again
    const engine::TTallyResult r = Result(posts, {"/a/FTEST/MES_01.LOG", "/a/FHOBBY/MES_01.LOG"});
    const TChartData data = MakeChartData(r);

    EXPECT_EQ(data.Heatmap.Weekdays[0], "月");
    // Posts are indexed as [weekday from Monday][hour].
    EXPECT_EQ(data.Heatmap.Posts[1][8], 2);  // member 8: Tuesday 08:00, twice
    EXPECT_EQ(data.Heatmap.Posts[3][3], 1);  // member 3: Thursday 03:00
    // Monday 01:00 stays empty: member 1 is on Tuesday, and Monday's members (7, 14, 21) post at
    // hours 7, 14 and 21.
    EXPECT_EQ(data.Heatmap.Posts[0][1], 0);
    EXPECT_EQ(data.Heatmap.Max, 2);
    EXPECT_EQ(data.Heatmap.Min, 1);  // the fewest posts of a cell that has any
    int64_t cells = 0;
    for (const auto& row : data.Heatmap.Posts) cells += std::accumulate(row.begin(), row.end(), 0);
    // All 26 posts are counted in some cell, the extra one included.
    EXPECT_EQ(cells, 26);

    ASSERT_EQ(data.Members.Names.size(), kMembersShown);
    for (size_t i = 0; i < kMembersShown; ++i) {
        EXPECT_EQ(data.Members.Details[i], r.Members[i].ID);
        // The two bars of a member split its total characters into its own and its quoted ones.
        EXPECT_EQ(data.Members.Own[i] + data.Members.Quoted[i], r.Members[i].TotalChars);
        EXPECT_EQ(data.Members.Quoted[i], r.Members[i].QuotedChars);
    }

    // Both paths end in MES_01.LOG, so each label keeps its parent folder to tell them apart.
    EXPECT_EQ(data.Files.Names,
              (std::vector<std::string>{"FTEST/MES_01.LOG", "FHOBBY/MES_01.LOG"}));
    EXPECT_EQ(data.Files.Posts, (std::vector<int64_t>{13, 13}));
}

TEST(ChartData, EmptyResult) {
    // Result gives one file by default, so even without posts the files chart keeps one bar, at
    // zero.
    const TChartData data = MakeChartData(Result({}));
    EXPECT_TRUE(data.Activity.Periods.empty());
    EXPECT_TRUE(data.Activity.Posts.empty());
    EXPECT_EQ(data.Heatmap.Max, 0);
    EXPECT_EQ(data.Heatmap.Min, 0);
    EXPECT_TRUE(data.Members.Names.empty());
    EXPECT_EQ(data.Files.Posts, std::vector<int64_t>{0});
}

TEST(FileLabels, ShortAndApart) {
    const struct {
        std::vector<std::string> paths, labels;
    } cases[] = {
        {{"/x/MES_01.LOG", "/x/MES_03.LOG"}, {"MES_01.LOG", "MES_03.LOG"}},
        {{"/x/FTEST/MES_01.LOG", "/x/FHOBBY/MES_01.LOG"},
         {"FTEST/MES_01.LOG", "FHOBBY/MES_01.LOG"}},
        {{"a/x/M.LOG", "b/x/M.LOG", "c.log"}, {"a/x/M.LOG", "b/x/M.LOG", "c.log"}},
        {{"/x/M.LOG", "/x/M.LOG"}, {"/x/M.LOG", "/x/M.LOG (2)"}},
        {{"M.LOG", "/x/M.LOG"}, {"M.LOG", "x/M.LOG"}},
        {{"-"}, {"-"}},
        {{"/x/bad\xFFname.log"}, {"bad\xEF\xBF\xBDname.log"}},
        {{}, {}},
        // Cleaned first: an empty or "." name is no folder, ".." takes one away.
        {{"d/a/x.log", "d/a//x.log"}, {"d/a/x.log", "d/a/x.log (2)"}},
        {{"d/./x.log", "d/x.log"}, {"d/x.log", "d/x.log (2)"}},
        {{"./x.log", "x.log"}, {"x.log", "x.log (2)"}},
        {{"/a/b/../x.log", "/c/x.log"}, {"a/x.log", "c/x.log"}},
        {{"/p/a//x.log", "/q/a/x.log"}, {"p/a/x.log", "q/a/x.log"}},
        // A name that is not UTF-8 reads as CP932, as the window shows it.
        {{"/x/" + J("会議室") + ".log"}, {"会議室.log"}},
        {{"/" + J("ログ") + "/m.log", "/y/m.log"}, {"ログ/m.log", "y/m.log"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FileLabels(c.paths), c.labels) << c.paths.size();
}

// A long log: every cell holds thousands of posts. The page's cells still span the scale, from
// the lightest step to the darkest, and the scale under them names its two ends.
TEST(SvgCharts, HeatmapOfABusyLogSpansItsScale) {
    THeatmap map;
    map.Title = "heat";
    map.Weekdays = {"月", "火", "水", "木", "金", "土", "日"};
    // The counts run from 8000 to 8167, each cell different, so the scale's ends are 8000 and
    // 8167.
    for (size_t w = 0; w < 7; ++w)
        for (size_t h = 0; h < 24; ++h) map.Posts[w][h] = 8000 + static_cast<int64_t>(w * 24 + h);
    map.Min = 8000;
    map.Max = 8000 + 7 * 24 - 1;
    const std::string svg = HeatmapSvg(map);
    EXPECT_NE(svg.find("fill=\"" + HeatColour(map, map.Min) + "\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"" + std::string(kHeatHigh) + "\""), std::string::npos);
    // The scale's end labels carry thousands separators.
    EXPECT_NE(svg.find(">8,000</text>"), std::string::npos);
    EXPECT_NE(svg.find(">8,167</text>"), std::string::npos);
    std::set<std::string> fills;
    // The search skips `fill="` (6 bytes) and keeps the 7 characters of "#rrggbb". More than 100
    // distinct colours over 168 cells shows that close counts are not pressed into a few shades.
    for (size_t at = svg.find("fill=\"#"); at != std::string::npos;
         at = svg.find("fill=\"#", at + 1))
        fills.insert(svg.substr(at + 6, 7));
    EXPECT_GT(fills.size(), 100u);
}

TEST(SvgCharts, EveryValueInAHoverTitle) {
    std::vector<TPost> posts;
    const int64_t first = engine::DayNumber(1998, 4, 1);
    for (int m = 1; m <= 10; ++m)
        for (int k = 0; k < m; ++k) posts.push_back(PostOn(first + k * 3, m, 7 * m, 9 + k));
    const TChartData data = MakeChartData(Result(posts));

    const std::string activity = ActivitySvg(data.Activity);
    // A reverse search anchored at 0 checks the prefix: the document must open with the svg
    // element itself.
    EXPECT_EQ(activity.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(activity.find("発言の推移（日ごと）"), std::string::npos);
    size_t segments = 0;
    for (const TSeries& s : data.Activity.Posts)
        for (size_t p = 0; p < s.Values.size(); ++p)
            if (s.Values[p] > 0) {
                ++segments;
                // The rest series has no detail, so its hover title shows the name alone.
                const std::string who = s.Detail.empty() ? s.Name : s.Name + " (" + s.Detail + ")";
                EXPECT_NE(activity.find("<title>" + data.Activity.Periods[p] + " " + who +
                                        ": 発言数 " + std::to_string(s.Values[p]) + "</title>"),
                          std::string::npos)
                    << s.Name << " " << data.Activity.Periods[p];
            }
    // A rectangle per segment, and a swatch per series in the legend.
    EXPECT_EQ(Count(activity, "<rect x="), segments + data.Activity.Posts.size());
    EXPECT_EQ(Count(activity, "<circle"), data.Activity.Periods.size() + 1);  // + the legend's

    const std::string heatmap = HeatmapSvg(data.Heatmap);
    // All 7 × 24 cells get a hover title, the empty ones too.
    EXPECT_EQ(Count(heatmap, "時: 発言数 "), 7u * 24u);
    // On Wednesday, day 0, every member's first post falls at 09:00, giving 10.
    EXPECT_NE(heatmap.find("<title>水 9時: 発言数 10</title>"), std::string::npos);

    const std::string members = MembersSvg(data.Members);
    EXPECT_EQ(Count(members, "<g><title>"), 10u);
    // Member 10 posts 10 times with 70 characters each and no quotes: 700 in all, 0.00% quoted.
    EXPECT_NE(members.find("<title>m10 (ABC00010): 引用外 700, 引用 0, 計 700 (0.00%)</title>"),
              std::string::npos);

    const std::string files = FilesSvg(data.Files);
    EXPECT_NE(files.find("<title>/logs/MES_01.LOG: 発言数 55</title>"), std::string::npos);

    // Without posts the charts say so.
    const TChartData none = MakeChartData(Result({}));
    for (const std::string& svg : {ActivitySvg(none.Activity), MembersSvg(none.Members)})
        EXPECT_NE(svg.find(std::string(text::kNoPosts)), std::string::npos);
    // SvgDocument puts the XML declaration and a newline before the markup.
    EXPECT_EQ(SvgDocument("<svg/>"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg/>");
}

TEST(SvgCharts, LabelsAreEscaped) {
    const engine::TTallyResult r =
        Result({{"ABC00001", "<a&b>", 1998, 4, 1, 10, 0, 5}}, {"/x/<f>&'.log"});
    const TChartData data = MakeChartData(r);
    for (const std::string& svg :
         {ActivitySvg(data.Activity), MembersSvg(data.Members), FilesSvg(data.Files)}) {
        // Neither raw label may appear in any chart. The handle and path are written only in
        // escaped form.
        EXPECT_EQ(svg.find("<a&b>"), std::string::npos);
        EXPECT_EQ(svg.find("<f>"), std::string::npos);
    }
    EXPECT_NE(MembersSvg(data.Members).find("&lt;a&amp;b&gt;"), std::string::npos);
    // The apostrophe is written as a numeric reference.
    EXPECT_NE(FilesSvg(data.Files).find("&lt;f&gt;&amp;&#39;.log"), std::string::npos);
}

TEST(CleanPath, ByNamesAlone) {
    const struct {
        // Paths are cleaned by their names alone. A leading ".." stays on a relative path and is
        // dropped at the root, and an empty result becomes ".".
        const char *in, *out;
    } cases[] = {
        {"", "."},
        {".", "."},
        {"/", "/"},
        {"//", "/"},
        {"a/b", "a/b"},
        {"a//b/", "a/b"},
        {"./a/./b/.", "a/b"},
        {"a/../b", "b"},
        {"a/..", "."},
        {"../a", "../a"},
        {"../../a/..", "../.."},
        {"/../a", "/a"},
        {"/a/b/../../..", "/"},
        {"x.log", "x.log"},
        {"-", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.out) << c.in;
}

TEST(AxisTicks, EndNearAboveTheLargestValue) {
    const struct {
        int64_t max, step, count;
    } cases[] = {
        {0, 1, 1},         {1, 1, 1},
        {5, 1, 5},         {6, 1, 6},
        {7, 2, 4},         {10, 2, 5},
        {11, 2, 6},        {61, 25, 3},
        {100, 20, 5},      {1026, 200, 6},
        {1201, 250, 5},    {1000, 200, 5},
        {99999, 20000, 5}, {INT64_MAX / 2, 1000000000000000000, 5},
    };
    for (const auto& c : cases) {
        const TAxisTicks t = CountTicks(c.max);
        EXPECT_EQ(t.Step, c.step) << c.max;
        EXPECT_EQ(t.Count, c.count) << c.max;
        EXPECT_GE(t.Top(), c.max);
    }
    // NiceStep rounds up to a nice step: 21 goes to 25, 251 to 500, and anything below 1 to 1.
    EXPECT_EQ(NiceStep(0.5), 1);
    EXPECT_EQ(NiceStep(21), 25);
    EXPECT_EQ(NiceStep(251), 500);
    // The files chart of the review: 1,026 at most runs to 1,200, not 1,500.
    std::vector<TPost> posts(1026, PostOn(engine::DayNumber(1998, 4, 1), 1));
    posts.push_back(PostOn(engine::DayNumber(1998, 4, 1), 2));
    // Member 1's 1,026 posts go to file 0 and member 2's single post to file 1, so the larger bar
    // is 1,026. Six steps of 200 reach 1,200.
    for (TPost& p : posts) p.file = p.id == "ABC00002" ? 1 : 0;
    const std::string files =
        FilesSvg(MakeChartData(Result(posts, {"/a/one.log", "/a/two.log"})).Files);
    EXPECT_NE(files.find(">1,200</text>"), std::string::npos);
    EXPECT_EQ(files.find(">1,500</text>"), std::string::npos);
}

TEST(XmlEscape, Table) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"<a & b>", "&lt;a &amp; b&gt;"},
        {"\"'", "&quot;&#39;"},
        {"tab\there\nand\rthere", "tab\there\nand\rthere"},
        {"\x01x\x1f", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {"\x7f", "\xEF\xBF\xBD"},
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\xEF\xBF\xBD\xEF\xBF\xBD\xC2\xA0"},  // C1 out, NBSP stays
        {"\xFF\xE3\x81", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},          // not UTF-8
        {"発言", "発言"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},  // U+FFFE
        {"\xEF\x9C\x80", "\xEF\x9C\x80"},  // a private-use character stays
    };
    for (const auto& c : cases) EXPECT_EQ(XmlEscape(c.in), c.out) << c.in;
}

// The colours run from the fewest posts of a cell to the most: a long log whose every hour holds
// thousands of posts still shows its quiet hours light, not every cell the same dark blue.
TEST(HeatColour, FromTheFewestToTheMost) {
    // The three channels of "#rrggbb" are added up. A smaller sum is a darker colour.
    auto lightness = [](const std::string& c) {
        return std::stoi(c.substr(1, 2), nullptr, 16) + std::stoi(c.substr(3, 2), nullptr, 16) +
               std::stoi(c.substr(5, 2), nullptr, 16);
    };
    const struct {
        int64_t min, max;
    } scales[] = {{1, 10}, {8000, 10000}, {1, 1}, {5, 5}, {9999, 10000}};
    for (const auto& scale : scales) {
        THeatmap map;
        map.Min = scale.min;
        map.Max = scale.max;
        // A cell with no posts takes the empty colour whatever the scale.
        EXPECT_EQ(HeatColour(map, 0), kHeatEmpty);
        EXPECT_EQ(HeatColour(map, map.Max), kHeatHigh) << scale.max;
        // The fewest posts a step away from empty, and as light whatever the counts.
        if (map.Min < map.Max) {
            EXPECT_DOUBLE_EQ(HeatLevel(map, map.Min), 0.15);
            THeatmap small;
            small.Min = 1;
            small.Max = 2;
            // The fewest posts take the same colour on a scale of 1 to 2 as on 8000 to 10000. Only
            // the position in the scale matters.
            EXPECT_EQ(HeatColour(map, map.Min), HeatColour(small, 1)) << scale.min;
        }
        // Darker (a smaller sum of channels) as the count grows, through the scale's steps.
        const std::vector<int64_t> steps = HeatScale(map);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), map.Min == map.Max ? map.Max : map.Min);
        EXPECT_EQ(steps.back(), map.Max);
        EXPECT_LE(steps.size(), 10u);
        // There are at most ten steps: 1 to 10 gives ten, 9999 to 10000 gives two, and 5 to 5
        // gives one, which is the maximum.
        EXPECT_EQ(steps.size(), static_cast<size_t>(std::min<int64_t>(10, map.Max - map.Min + 1)));
        // Starting from the empty colour, each step must come out strictly darker than the one
        // before.
        int previous = lightness(kHeatEmpty);
        for (const int64_t v : steps) {
            const int l = lightness(HeatColour(map, v));
            EXPECT_LT(l, previous) << v;
            previous = l;
        }
    }
    // An empty heatmap has no scale steps at all.
    EXPECT_TRUE(HeatScale(THeatmap()).empty());
    EXPECT_EQ(HeatColour(THeatmap(), 0), kHeatEmpty);
}

}  // namespace
