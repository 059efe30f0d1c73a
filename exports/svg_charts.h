// The four charts as SVG, drawn from the chart data: plain SVG 1.1 elements, no script, the
// exact values of every bar, line point and cell in <title> elements (a browser shows them on
// hover). Each function returns one <svg> element, 960 units wide, with its namespace, so it
// can stand inline in HTML or, through SvgDocument, as a file of its own. Every text is escaped;
// a chart without data says so instead of drawing empty axes.
#pragma once

#include <string>
#include <string_view>

#include "exports/chart_data.h"
#include "exports/words_chart.h"

namespace exports {

std::string ActivitySvg(const TActivityChart& chart);
std::string HeatmapSvg(const THeatmap& map);
std::string MembersSvg(const TMemberBars& bars);
std::string FilesSvg(const TFileBars& bars);
// The word count's: the top words as bars, and words by month as lines.
std::string WordBarsSvg(const TWordBars& bars);
std::string WordMonthsSvg(const TWordMonths& chart);

// An SVG element as a file: the XML declaration, the element, a closing LF.
std::string SvgDocument(std::string_view svg);

// UTF-8 text for XML and HTML text and attribute values: & < > " ' as references, and the
// control characters that XML cannot carry (C0 but TAB, LF, CR; DEL; C1) as U+FFFD.
std::string XmlEscape(std::string_view utf8);

// The width of a UTF-8 text in a proportional Japanese font of the given size, estimated:
// full-width characters one em, half-width katakana half an em, the rest 0.6 em.
double TextWidth(std::string_view utf8, double fontSize);

}  // namespace exports
