/*
 * Draws the report's charts as SVG text: posts and characters per period, a weekday-by-hour
 * heatmap, members split into own and quoted characters, row bars for files and words, and word
 * counts per month. Each chart function adds elements to a TSvg, working downwards and tracking
 * the y it has reached. It then calls Finish with that bottom, which wraps the body in the root
 * element with the title, the fonts and a white background. No font is measured: TextWidth
 * estimates widths from code points, and that estimate drives legend wrapping, label thinning,
 * value labels and Fit's ellipsis. Text from the data passes through XmlEscape.
 */
#include "exports/svg_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/report.h"
#include "exports/texts.h"
#include "sjis/convert.h"

namespace exports {
namespace {

constexpr double kWidth = 960;
constexpr const char* kFontFamily =
    "IPAPGothic, 'IPA PGothic', IPAexGothic, 'Noto Sans CJK JP', 'Hiragino Sans', Meiryo, "
    "sans-serif";
constexpr const char* kTextColour = "#222222";
constexpr const char* kGridColour = "#E0E0E0";
constexpr const char* kAxisColour = "#888888";

// One decimal, with a trailing ".0" dropped: 5.0 gives "5" and 3.14 gives "3.1". This keeps
// coordinates short.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::string Comma(int64_t v) {
    return engine::FormatComma(v);
}

// The SVG writer's small vocabulary.
class TSvg {
public:
    // Collects elements in body_ in drawing order, so later elements paint over earlier ones. The
    // title is only used by Finish.
    explicit TSvg(std::string_view title) : title_(title) {}

    // A non-empty title becomes a child <title>, which viewers show on hover. extra is appended as
    // raw attribute text, not escaped.
    void Rect(double x, double y, double w, double h, std::string_view fill,
              std::string_view title = {}, std::string_view extra = {}) {
        body_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) +
                 "\" height=\"" + Num(h) + "\" fill=\"" + std::string(fill) + "\"";
        if (!extra.empty()) body_ += " " + std::string(extra);
        Close("rect", title);
    }
    // "start" is SVG's default anchor, so it is left out.
    void Text(double x, double y, std::string_view text, std::string_view anchor = "start",
              std::string_view extra = {}) {
        body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"";
        if (anchor != "start") body_ += " text-anchor=\"" + std::string(anchor) + "\"";
        if (!extra.empty()) body_ += " " + std::string(extra);
        body_ += ">" + XmlEscape(text) + "</text>\n";
    }
    void Line(double x1, double y1, double x2, double y2, std::string_view stroke,
              std::string_view extra = {}) {
        body_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) +
                 "\" y2=\"" + Num(y2) + "\" stroke=\"" + std::string(stroke) + "\"";
        if (!extra.empty()) body_ += " " + std::string(extra);
        body_ += "/>\n";
    }
    // Appended as it stands. Callers escape any data text they put inside.
    void Raw(std::string_view s) { body_ += s; }
    // A group whose title serves as the hover text for every child without its own title. Each
    // Open must be matched by a CloseGroup.
    void Open(std::string_view title) {
        body_ += "<g>";
        if (!title.empty()) body_ += "<title>" + XmlEscape(title) + "</title>";
        body_ += "\n";
    }
    void CloseGroup() { body_ += "</g>\n"; }
    // The chart's title at the top left.
    void Heading(std::string_view text) {
        Text(16, 24, text, "start", "font-size=\"16\" font-weight=\"bold\"");
    }
    void NoData(double y) { Text(kWidth / 2, y, text::kNoPosts, "middle", "fill=\"#666666\""); }

    // The height is rounded up, so a bottom of 412.3 gives a 413-high canvas. The title is both
    // the accessible label and the root <title>. The white rectangle comes first, so the chart is
    // not transparent.
    std::string Finish(double height) const {
        const std::string h = Num(std::ceil(height));
        std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) +
                          "\" height=\"" + h + "\" viewBox=\"0 0 " + Num(kWidth) + " " + h +
                          "\" role=\"img\" aria-label=\"" + XmlEscape(title_) +
                          "\" font-family=\"" + kFontFamily + "\" font-size=\"12\" fill=\"" +
                          kTextColour + "\">\n<title>" + XmlEscape(title_) + "</title>\n";
        out += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
        out += body_;
        out += "</svg>\n";
        return out;
    }

private:
    void Close(std::string_view element, std::string_view title) {
        if (title.empty()) {
            body_ += "/>\n";
        } else {
            body_ += "><title>" + XmlEscape(title) + "</title></" + std::string(element) + ">\n";
        }
    }

    std::string title_;
    std::string body_;
};

// A text cut to fit a width, ending in an ellipsis when cut.
std::string Fit(std::string_view utf8, double width, double fontSize) {
    // Grows the kept text one code point at a time while it, plus the ellipsis, still fits. When
    // not even the first character fits, only "…" is returned. A byte that does not decode is
    // taken alone.
    if (TextWidth(utf8, fontSize) <= width) return std::string(utf8);
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t n = sjis::DecodeUtf8(utf8, i, cp);
        if (n == 0) n = 1;
        const std::string next = out + std::string(utf8.substr(i, n));
        if (TextWidth(next + "…", fontSize) > width) break;
        out = next;
        i += n;
    }
    return out + "…";
}

// A legend of colour swatches (or, for a dashed colour, a line) wrapped across rows; returns
// the y below it.
struct TLegendItem {
    std::string name;
    std::string colour;
    bool line = false;
};

// Each item takes an 18-unit swatch and gap, its name, then 18 more. An item wraps to a new row 20
// lower once it would pass the right margin, but never when it is first in its row, so an overlong
// name still appears. The result is 20 below the last row.
double Legend(TSvg& svg, const std::vector<TLegendItem>& items, double x0, double y) {
    double x = x0;
    for (const TLegendItem& item : items) {
        const double w = 18 + TextWidth(item.name, 12) + 18;
        if (x > x0 && x + w > kWidth - 16) {
            x = x0;
            y += 20;
        }
        // A line item mirrors the dashed characters line and its points.
        if (item.line) {
            svg.Line(x, y - 4, x + 14, y - 4, item.colour,
                     "stroke-width=\"2\" stroke-dasharray=\"4 2\"");
            svg.Raw("<circle cx=\"" + Num(x + 7) + "\" cy=\"" + Num(y - 4) +
                    "\" r=\"2.5\" fill=\"" + item.colour + "\"/>\n");
        } else {
            svg.Rect(x, y - 11, 14, 14, item.colour, {}, "stroke=\"#666666\" stroke-width=\"0.5\"");
        }
        svg.Text(x + 18, y, item.name);
        x += w;
    }
    return y + 20;
}

}  // namespace

// Escapes the five XML special characters and copies other valid UTF-8 unchanged. Undecodable
// bytes, C0 controls other than tab, LF and CR, U+007F to U+009F, and U+FFFE and U+FFFF each
// become U+FFFD. An undecodable byte advances by one, so each bad byte gives one replacement.
std::string XmlEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
            case '&':
                out += "&amp;";
                ++i;
                continue;
            case '<':
                out += "&lt;";
                ++i;
                continue;
            case '>':
                out += "&gt;";
                ++i;
                continue;
            case '"':
                out += "&quot;";
                ++i;
                continue;
            case '\'':
                out += "&#39;";
                ++i;
                continue;
            default:
                break;
        }
        char32_t cp;
        const size_t n = sjis::DecodeUtf8(utf8, i, cp);
        const bool control = n == 0 || (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') ||
                             (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF;
        if (control) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(utf8.substr(i, n));
        }
        i += n == 0 ? 1 : n;
    }
    return out;
}

// Estimates width in ems, then scales by the font size. Halfwidth katakana count as half an em.
// Code points from U+1100 up, other than general punctuation, count as a full em; anything else is
// 0.6. At 12, "ID" is 14.4 and "あい" is 24. A bad byte is counted as U+FFFD, a full em.
double TextWidth(std::string_view utf8, double fontSize) {
    double em = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t n = sjis::DecodeUtf8(utf8, i, cp);
        if (n == 0) {
            n = 1;
            cp = 0xFFFD;
        }
        if (cp >= 0xFF61 && cp <= 0xFF9F)
            em += 0.5;
        else if (cp >= 0x1100 && !(cp >= 0x2000 && cp <= 0x206F))
            em += 1.0;
        else
            em += 0.6;
        i += n;
    }
    return em * fontSize;
}

// Only a standalone .svg file gets the XML declaration. SVG placed inside another document is used
// without it.
std::string SvgDocument(std::string_view svg) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(svg);
}

// Stacked post bars per period, one colour per series, on the left axis. Characters are drawn as a
// dashed line on the right axis, and each period is a group titled with its tip.
std::string ActivitySvg(const TActivityChart& chart) {
    const std::string title = ActivityTitle(chart);
    TSvg svg(title);
    svg.Heading(title);
    const size_t n = chart.Periods.size();
    // With no periods, only the heading and a no-data note are drawn on a 120-high canvas.
    if (n == 0) {
        svg.NoData(80);
        return svg.Finish(120);
    }
    std::vector<TLegendItem> items;
    for (const TSeries& s : chart.Posts) items.push_back({s.Name, s.Colour, false});
    // The characters line gets a legend item drawn as a line, after the post series.
    items.push_back({std::string(text::kCharsAxis), "#000000", true});
    const double top = Legend(svg, items, 16, 50) + 18;

    const double left = 64, right = 72, plotH = 260;
    const double plotW = kWidth - left - right;
    const double bottom = top + plotH;
    const int64_t maxPosts = *std::max_element(chart.TotalPosts.begin(), chart.TotalPosts.end());
    const int64_t maxChars = *std::max_element(chart.Chars.begin(), chart.Chars.end());
    const TAxisTicks posts = CountTicks(maxPosts);
    TAxisTicks chars;
    // The right axis reuses the left's tick count, so each grid line carries a value on both
    // sides. Its step is NiceStep of the largest character count split over that count, and a zero
    // maximum is raised to 1.
    chars.Count = posts.Count;
    chars.Step = NiceStep(static_cast<double>(std::max<int64_t>(maxChars, 1)) /
                          static_cast<double>(posts.Count));

    // Grid and both axes' numbers.
    for (int64_t k = 0; k <= posts.Count; ++k) {
        // Ticks run upwards from the baseline, which gets the axis colour; the rest get the grid
        // colour.
        const double y = bottom - plotH * static_cast<double>(k) / static_cast<double>(posts.Count);
        svg.Line(left, y, left + plotW, y, k == 0 ? kAxisColour : kGridColour);
        svg.Text(left - 6, y + 4, Comma(k * posts.Step), "end");
        svg.Text(left + plotW + 6, y + 4, Comma(k * chars.Step));
    }
    svg.Text(left, top - 8, text::kPostsAxis, "end");
    svg.Text(left + plotW, top - 8, text::kCharsAxis, "start");

    // With left 64 and right 72 the plot is 824 wide. Twelve periods give slots of about 68.7 and
    // bars of about 53.6, centred in the slots. Bars never drop below 1 unit.
    const double slot = plotW / static_cast<double>(n);
    const double barW = std::max(1.0, slot * 0.78);
    // Heights scale to the top tick value, not the largest count, so the tallest bar ends at or
    // below the top grid line.
    const double scale = plotH / static_cast<double>(posts.Top());
    for (size_t i = 0; i < n; ++i) {
        const double x = left + slot * static_cast<double>(i) + (slot - barW) / 2;
        svg.Open(ActivityPeriodTip(chart, i));
        double y = bottom;
        // Series stack upwards from the baseline in order. Zero or negative values draw nothing
        // and do not move the stack.
        for (size_t k = 0; k < chart.Posts.size(); ++k) {
            const TSeries& s = chart.Posts[k];
            const int64_t v = s.Values[i];
            if (v <= 0) continue;
            const double h = static_cast<double>(v) * scale;
            y -= h;
            svg.Rect(x, y, barW, h, s.Colour, ActivitySeriesTip(chart, k, i));
        }
        svg.CloseGroup();
    }

    // Characters as a dashed line over a white halo, with a point per period while they fit.
    const double charScale = plotH / static_cast<double>(chars.Top());
    std::string points;
    for (size_t i = 0; i < n; ++i) {
        const double cx = left + slot * (static_cast<double>(i) + 0.5);
        const double cy = bottom - static_cast<double>(chart.Chars[i]) * charScale;
        points += Num(cx) + "," + Num(cy) + " ";
    }
    // A wider white line goes under the dashed black one, so the line stays visible where it
    // crosses bars.
    svg.Raw("<polyline points=\"" + points +
            "\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"4\" stroke-linejoin=\"round\"/>\n");
    svg.Raw("<polyline points=\"" + points +
            "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\" "
            "stroke-linejoin=\"round\"/>\n");
    // Slots narrower than 6 units get smaller points.
    const double r = slot >= 6 ? 2.5 : 1.5;
    for (size_t i = 0; i < n; ++i) {
        const double cx = left + slot * (static_cast<double>(i) + 0.5);
        const double cy = bottom - static_cast<double>(chart.Chars[i]) * charScale;
        svg.Raw("<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) +
                "\" fill=\"#000000\" stroke=\"#FFFFFF\" stroke-width=\"1\"><title>" +
                XmlEscape(ActivityCharsTip(chart, i)) + "</title></circle>\n");
    }

    // Period labels, as many as fit side by side.
    double labelW = 0;
    // Labels only every `every` periods, so the widest label plus 10 fits between two labels. A
    // widest of 40 on slots of 20 gives ceil(2.5) = 3, so every third period is labelled. The
    // 0.001 floor avoids dividing by zero.
    for (const std::string& p : chart.Periods) labelW = std::max(labelW, TextWidth(p, 11));
    const size_t every =
        std::max<size_t>(1, static_cast<size_t>(std::ceil((labelW + 10) / std::max(slot, 0.001))));
    for (size_t i = 0; i < n; i += every) {
        const double cx = left + slot * (static_cast<double>(i) + 0.5);
        svg.Line(cx, bottom, cx, bottom + 4, kAxisColour);
        svg.Text(cx, bottom + 17, chart.Periods[i], "middle", "font-size=\"11\"");
    }
    return svg.Finish(bottom + 32);
}

// Seven weekday rows by 24 hour columns, each 37.5 wide ((960 - 44 - 16) / 24) and 28 high. Every
// cell is drawn, empty ones included, each with its own tip.
std::string HeatmapSvg(const THeatmap& map) {
    TSvg svg(map.Title);
    svg.Heading(map.Title);
    const double left = 44, top = 64, cellH = 28;
    const double cellW = (kWidth - left - 16) / 24;
    for (int h = 0; h < 24; ++h)
        svg.Text(left + cellW * (h + 0.5), top - 8, std::to_string(h), "middle",
                 "font-size=\"11\"");
    svg.Text(left - 8, top - 8, text::kHourUnit, "end", "font-size=\"11\"");
    for (size_t w = 0; w < 7; ++w) {
        const double y = top + cellH * static_cast<double>(w);
        svg.Text(left - 10, y + cellH / 2 + 4, map.Weekdays[w], "end");
        for (int h = 0; h < 24; ++h) {
            const int64_t v = map.Posts[w][static_cast<size_t>(h)];
            const double x = left + cellW * h;
            svg.Rect(x + 1, y + 1, cellW - 2, cellH - 2, HeatColour(map, v),
                     HeatCellTip(map, w, static_cast<size_t>(h)));
            // Counts are printed only when they fit in the cell at size 10. Cells above half the
            // colour level get white text. pointer-events="none" keeps the hover on the cell
            // below, so its tip still shows.
            if (v > 0) {
                const std::string label = Comma(v);
                if (TextWidth(label, 10) <= cellW - 4) {
                    const bool dark = HeatLevel(map, v) > 0.5;
                    svg.Text(x + cellW / 2, y + cellH / 2 + 4, label, "middle",
                             std::string("font-size=\"10\" pointer-events=\"none\" fill=\"") +
                                 (dark ? "#FFFFFF" : kTextColour) + "\"");
                }
            }
        }
    }
    // The scale: empty, then up to ten steps from the fewest posts of a cell to the most.
    const double ly = top + cellH * 7 + 24;
    // With no posts in any cell, a no-data note takes the place of the scale.
    if (map.Max == 0) {
        svg.NoData(ly + 4);
        return svg.Finish(ly + 24);
    }
    double x = left;
    svg.Text(x, ly + 4, std::string(text::kPostsAxis) + ":");
    x += TextWidth(text::kPostsAxis, 12) + 16;
    // The scale starts with a swatch for zero. The lowest cell count is printed only when there is
    // more than one step, and the highest always comes last.
    svg.Rect(x, ly - 8, 16, 14, HeatColour(map, 0), "0", "stroke=\"#CCCCCC\"");
    svg.Text(x + 20, ly + 4, "0");
    x += 40;
    const std::vector<int64_t> steps = HeatScale(map);
    if (steps.size() > 1) {
        svg.Text(x, ly + 4, Comma(map.Min));
        x += TextWidth(Comma(map.Min), 12) + 4;
    }
    for (const int64_t v : steps) {
        svg.Rect(x, ly - 8, 16, 14, HeatColour(map, v), Comma(v));
        x += 16;
    }
    svg.Text(x + 4, ly + 4, Comma(map.Max));
    return svg.Finish(ly + 20);
}

// One row per member: own characters first, then quoted ones continuing from where own ends. The
// total and quoted share follow as text, and each row is a group titled with the member's tip.
std::string MembersSvg(const TMemberBars& bars) {
    TSvg svg(bars.Title);
    svg.Heading(bars.Title);
    const size_t n = bars.Names.size();
    if (n == 0) {
        svg.NoData(80);
        return svg.Finish(120);
    }
    const double top = Legend(svg,
                              {{std::string(text::kOwnChars), kOwnColour, false},
                               {std::string(text::kQuotedChars), kQuotedColour, false}},
                              16, 50) +
                       8;
    // The label column fits the widest name, capped at 220, so longer names are cut with an
    // ellipsis. A widest of 300 gives left = 16 + 220 + 10 = 246. 170 is kept on the right for the
    // value text.
    const double rowH = 24, labelMax = 220, valueW = 170;
    double labelW = 0;
    for (const std::string& name : bars.Names) labelW = std::max(labelW, TextWidth(name, 12));
    const double left = 16 + std::min(labelW, labelMax) + 10;
    const double plotW = kWidth - left - valueW;
    int64_t max = 0;
    // The axis covers the largest own-plus-quoted sum, since bars stack.
    for (size_t i = 0; i < n; ++i) max = std::max(max, bars.Own[i] + bars.Quoted[i]);
    const TAxisTicks ticks = CountTicks(max);
    const double scale = plotW / static_cast<double>(ticks.Top());
    const double bottom = top + rowH * static_cast<double>(n);
    for (int64_t k = 0; k <= ticks.Count; ++k) {
        const double x = left + plotW * static_cast<double>(k) / static_cast<double>(ticks.Count);
        svg.Line(x, top, x, bottom, k == 0 ? kAxisColour : kGridColour);
        svg.Text(x, bottom + 16, Comma(k * ticks.Step), "middle", "font-size=\"11\"");
    }
    for (size_t i = 0; i < n; ++i) {
        const double y = top + rowH * static_cast<double>(i);
        const int64_t total = bars.Own[i] + bars.Quoted[i];
        svg.Open(MemberTip(bars, i));
        svg.Text(left - 8, y + rowH / 2 + 4, Fit(bars.Names[i], labelMax, 12), "end");
        const double ownW = static_cast<double>(bars.Own[i]) * scale;
        const double quotedW = static_cast<double>(bars.Quoted[i]) * scale;
        // A zero part draws no rectangle. The value text still follows at the bar's end.
        if (bars.Own[i] > 0)
            svg.Rect(left, y + 4, ownW, rowH - 8, kOwnColour, MemberOwnTip(bars, i));
        if (bars.Quoted[i] > 0)
            svg.Rect(left + ownW, y + 4, quotedW, rowH - 8, kQuotedColour,
                     MemberQuotedTip(bars, i));
        svg.Text(
            left + ownW + quotedW + 6, y + rowH / 2 + 4,
            Comma(total) + "（" + std::string(text::kQuotedChars) + " " + bars.Ratios[i] + "%）",
            "start", "font-size=\"11\"");
        svg.CloseGroup();
    }
    return svg.Finish(bottom + 28);
}

namespace {

// One bar a row, labelled on the left and valued on the right, on a count axis: the files chart
// and the words chart. rowH is a row's height, inset the gap above and below its bar.
struct TRowBars {
    // References to the caller's data, which must live for the whole RowBarsSvg call. Tip gives
    // row i's hover text.
    const std::string& Title;
    const std::vector<std::string>& Labels;
    const std::vector<int64_t>& Values;
    std::function<std::string(size_t)> Tip;
    double RowH, LabelMax, Inset;
    const char* Colour;
};

// Has no legend, so the rows start at a fixed 48, with 90 kept on the right for values.
std::string RowBarsSvg(const TRowBars& bars) {
    TSvg svg(bars.Title);
    svg.Heading(bars.Title);
    const size_t n = bars.Labels.size();
    if (n == 0) {
        svg.NoData(80);
        return svg.Finish(120);
    }
    const double top = 48, rowH = bars.RowH, labelMax = bars.LabelMax, valueW = 90;
    double labelW = 0;
    for (const std::string& label : bars.Labels) labelW = std::max(labelW, TextWidth(label, 12));
    const double left = 16 + std::min(labelW, labelMax) + 10;
    const double plotW = kWidth - left - valueW;
    // Values is read at each label's index, so it must have as many entries as Labels. Since n is
    // not zero here, it is not empty.
    const int64_t max = *std::max_element(bars.Values.begin(), bars.Values.end());
    const TAxisTicks ticks = CountTicks(max);
    const double scale = plotW / static_cast<double>(ticks.Top());
    const double bottom = top + rowH * static_cast<double>(n);
    for (int64_t k = 0; k <= ticks.Count; ++k) {
        const double x = left + plotW * static_cast<double>(k) / static_cast<double>(ticks.Count);
        svg.Line(x, top, x, bottom, k == 0 ? kAxisColour : kGridColour);
        svg.Text(x, bottom + 16, Comma(k * ticks.Step), "middle", "font-size=\"11\"");
    }
    for (size_t i = 0; i < n; ++i) {
        const double y = top + rowH * static_cast<double>(i);
        svg.Open(bars.Tip(i));
        svg.Text(left - 8, y + rowH / 2 + 4, Fit(bars.Labels[i], labelMax, 12), "end");
        const double w = static_cast<double>(bars.Values[i]) * scale;
        // A zero row draws no bar but still shows "0".
        if (bars.Values[i] > 0)
            svg.Rect(left, y + bars.Inset, w, rowH - 2 * bars.Inset, bars.Colour);
        svg.Text(left + w + 6, y + rowH / 2 + 4, Comma(bars.Values[i]), "start",
                 "font-size=\"11\"");
        svg.CloseGroup();
    }
    return svg.Finish(bottom + 28);
}

}  // namespace

// File rows are 24 high with labels up to 320 wide, and tips come from FileTip.
std::string FilesSvg(const TFileBars& bars) {
    return RowBarsSvg({bars.Title, bars.Names, bars.Posts,
                       [&bars](size_t i) { return FileTip(bars, i); }, 24, 320, 4, kFilesColour});
}

// Word rows are slightly tighter, 22 high with labels up to 240, and each row's tip is read from
// the precomputed Tips.
std::string WordBarsSvg(const TWordBars& bars) {
    return RowBarsSvg({bars.Title, bars.Words, bars.Counts,
                       [&bars](size_t i) { return bars.Tips[i]; }, 22, 240, 3, kPalette[4]});
}

// One line per word across the months, each in a group titled with the word. Each point carries
// its own tip. There is a single count axis, and no halo is drawn.
std::string WordMonthsSvg(const TWordMonths& chart) {
    TSvg svg(chart.Title);
    svg.Heading(chart.Title);
    const size_t n = chart.Months.size();
    // Months but no words, or words but no months, both give the no-data canvas.
    if (n == 0 || chart.Words.empty()) {
        svg.NoData(80);
        return svg.Finish(120);
    }
    std::vector<TLegendItem> items;
    for (const TSeries& s : chart.Words) items.push_back({s.Name, s.Colour, false});
    const double top = Legend(svg, items, 16, 50) + 18;
    const double left = 64, right = 24, plotH = 240;
    const double plotW = kWidth - left - right;
    const double bottom = top + plotH;
    int64_t max = 0;
    // The axis covers the largest count of any word in any month.
    for (const TSeries& s : chart.Words)
        for (const int64_t v : s.Values) max = std::max(max, v);
    const TAxisTicks ticks = CountTicks(max);
    for (int64_t k = 0; k <= ticks.Count; ++k) {
        const double y = bottom - plotH * static_cast<double>(k) / static_cast<double>(ticks.Count);
        svg.Line(left, y, left + plotW, y, k == 0 ? kAxisColour : kGridColour);
        svg.Text(left - 6, y + 4, Comma(k * ticks.Step), "end");
    }
    svg.Text(left, top - 8, text::kTimes, "end");
    const double slot = plotW / static_cast<double>(n);
    const double scale = plotH / static_cast<double>(ticks.Top());
    const double r = slot >= 6 ? 2.5 : 1.5;
    for (size_t w = 0; w < chart.Words.size(); ++w) {
        const TSeries& s = chart.Words[w];
        std::string points;
        for (size_t i = 0; i < n; ++i)
            points += Num(left + slot * (static_cast<double>(i) + 0.5)) + "," +
                      Num(bottom - static_cast<double>(s.Values[i]) * scale) + " ";
        svg.Open(s.Name);
        svg.Raw("<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + s.Colour +
                "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n");
        for (size_t i = 0; i < n; ++i) {
            svg.Raw("<circle cx=\"" + Num(left + slot * (static_cast<double>(i) + 0.5)) +
                    "\" cy=\"" + Num(bottom - static_cast<double>(s.Values[i]) * scale) +
                    "\" r=\"" + Num(r) + "\" fill=\"" + s.Colour + "\"><title>" +
                    XmlEscape(WordMonthTip(chart, w, i)) + "</title></circle>\n");
        }
        svg.CloseGroup();
    }
    // Month labels are thinned the same way as the activity chart's period labels.
    double labelW = 0;
    for (const std::string& m : chart.Months) labelW = std::max(labelW, TextWidth(m, 11));
    const size_t every =
        std::max<size_t>(1, static_cast<size_t>(std::ceil((labelW + 10) / std::max(slot, 0.001))));
    for (size_t i = 0; i < n; i += every) {
        const double cx = left + slot * (static_cast<double>(i) + 0.5);
        svg.Line(cx, bottom, cx, bottom + 4, kAxisColour);
        svg.Text(cx, bottom + 17, chart.Months[i], "middle", "font-size=\"11\"");
    }
    return svg.Finish(bottom + 32);
}

}  // namespace exports
