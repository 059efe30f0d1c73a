/*
 * Builds one self-contained HTML page from a run's result. The page holds, in order, a heading,
 * the request's parameters, the record posts, four SVG charts drawn from MakeChartData, the
 * members table, an optional words section and the plain report in a pre block. Every text is
 * passed through E, an XML escape, after LogText has turned log bytes into UTF-8, so the whole
 * page is UTF-8. The page carries its own stylesheet, and its Content-Security-Policy lets inline
 * styles in and nothing else load. The parameters list and the files chart read the same
 * TFileBars, so both name the logs alike.
 */
#include "exports/html_export.h"

#include <cstdio>

#include "engine/report.h"
#include "engine/texts.h"
#include "exports/chart_data.h"
#include "exports/export_text.h"
#include "exports/svg_charts.h"
#include "exports/texts.h"
#include "exports/words_export.h"

namespace exports {
namespace {

// td.n sets numbers right-aligned in figures of equal width, and the div.wide and figure wrappers
// scroll sideways so wide tables and charts do not widen the page.
constexpr const char* kStyle = R"(
body { font-family: IPAPGothic, 'IPA PGothic', IPAexGothic, 'Noto Sans CJK JP', 'Hiragino Sans',
       Meiryo, sans-serif; color: #222222; background: #FFFFFF; margin: 1.5em auto;
       max-width: 1100px; padding: 0 1em; line-height: 1.5; }
h1 { font-size: 1.5em; margin: 0 0 0.5em; }
h2 { font-size: 1.15em; border-bottom: 1px solid #CCCCCC; margin: 1.6em 0 0.6em; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #D0D0D0; padding: 0.2em 0.5em; vertical-align: top; }
th { white-space: nowrap; }
thead th { background: #F0F0F0; }
table.parameters th { background: #F7F7F7; text-align: left; }
table.parameters ol { margin: 0; padding-left: 1.5em; }
table.parameters td { overflow-wrap: anywhere; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.d, table.members td, table.records td { white-space: nowrap; }
table.members th { font-size: 0.85em; }
div.wide { overflow-x: auto; }
tbody tr:nth-child(even) { background: #FAFAFA; }
tfoot td { font-weight: bold; background: #F0F0F0; }
figure { margin: 0 0 1.5em; overflow-x: auto; }
figure svg { display: block; max-width: none; height: auto; }
code { font-family: IPAGothic, 'IPA Gothic', 'Noto Sans Mono CJK JP', monospace; }
pre { font-family: IPAGothic, 'IPA Gothic', 'Noto Sans Mono CJK JP', 'MS Gothic', Osaka-Mono,
      monospace; font-size: 14px; line-height: 1.35; background: #FAFAFA;
      border: 1px solid #DDDDDD; padding: 0.8em; overflow-x: auto; }
)";

std::string E(std::string_view utf8) {
    return XmlEscape(utf8);
}

// cls is written without escaping, so it must be a plain class name.
std::string Cell(std::string_view utf8, const char* cls = nullptr) {
    std::string out = "<td";
    if (cls != nullptr) out += std::string(" class=\"") + cls + "\"";
    return out + ">" + E(utf8) + "</td>";
}

std::string NumberCell(int64_t v) {
    return Cell(engine::FormatComma(v), "n");
}

// "yyyy-mm-dd hh:mm".
std::string Minute(engine::TDateTime value) {
    std::string s = IsoMinute(value);
    // IsoMinute gives "yyyy-mm-ddThh:mm", and index 10 is the T that becomes a space here.
    s[10] = ' ';
    return s;
}

std::string PostNumber(int32_t number) {
    char buf[16];
    // The number is padded with zeros to five digits, so 42 becomes #00042.
    std::snprintf(buf, sizeof buf, "#%05d", number);
    return buf;
}

std::string Parameters(const engine::TTallyResult& result, const TFileBars& files,
                       const words::TWordsResult* words) {
    const engine::TallyRequest& r = result.Request;
    std::string out = "<table class=\"parameters\">\n";
    // The paths come from files.Paths, which HtmlExport may already have replaced with the short
    // names.
    out += "<tr><th>" + E(text::kLogs) + "</th><td><ol>";
    for (const std::string& path : files.Paths) out += "<li>" + E(path) + "</li>";
    out += "</ol></td></tr>\n";
    out += "<tr><th>" + E(text::kKind) + "</th><td>" +
           E(r.TallyKind == engine::ByChars ? text::kByChars : text::kByPosts) + "</td></tr>\n";
    std::string period;
    // A date or number range shows both ends as written in the request, converted from the log's
    // bytes; any other mode is shown as no period.
    if (r.PeriodMode == engine::PeriodDate) {
        period = std::string(text::kPeriodDate) + " " + LogText(r.DateFrom) +
                 std::string(text::kRangeMark) + LogText(r.DateTo);
    } else if (r.PeriodMode == engine::PeriodNumber) {
        period = std::string(text::kPeriodNumber) + " " + LogText(r.NumberFrom) +
                 std::string(text::kRangeMark) + LogText(r.NumberTo);
    } else {
        period = text::kPeriodNone;
    }
    out += "<tr><th>" + E(text::kPeriod) + "</th><td>" + E(period) + "</td></tr>\n";
    if (!result.QuotePattern.empty())
        out += "<tr><th>" + E(text::kQuotePattern) + "</th><td><code>" +
               E(LogText(result.QuotePattern)) + "</code></td></tr>\n";
    std::string span(text::kNone);
    // The span runs from the first to the last counted day, or shows none when no day was counted.
    if (!result.Days.empty())
        span = IsoDate(result.Days.front().Day) + std::string(text::kRangeMark) +
               IsoDate(result.Days.back().Day);
    out += "<tr><th>" + E(text::kSpan) + "</th><td>" + E(span) + "</td></tr>\n";
    // The row on left-out art posts appears only when a word count was passed and it left them
    // out.
    if (words != nullptr && words->ExcludeArt)
        out +=
            "<tr><th>" + E(text::kArtPosts) + "</th><td>" + E(text::kArtLeftOut) + "</td></tr>\n";
    return out + "</table>\n";
}

// Partners one to a line: "ID handle (answers)".
std::string PartnersCell(const engine::TTallyResult& result,
                         const std::vector<engine::TThreadPartner>& partners) {
    std::string out = "<td>";
    for (size_t i = 0; i < partners.size(); ++i) {
        // Each partner's Member is an index into result.Members.
        const engine::RankRecord& m = result.Members[partners[i].Member];
        if (i > 0) out += "<br/>";
        out += E(LogText(m.ID) + " " + LogText(m.Handle) + " (" +
                 engine::FormatComma(partners[i].Answers) + ")");
    }
    return out + "</td>";
}

std::string MembersTable(const engine::TTallyResult& result) {
    // Thread columns appear only when there is one thread record per member and at least one
    // member, and then the header, every row and the footer all carry them, so the columns stay
    // aligned.
    const bool threads = result.Threads.size() == result.Members.size() && !result.Members.empty();
    std::string out = "<table class=\"members\">\n<thead><tr>";
    for (std::string_view column : text::kMemberColumns) out += "<th>" + E(column) + "</th>";
    if (threads)
        for (std::string_view column : text::kThreadColumns) out += "<th>" + E(column) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < result.Members.size(); ++i) {
        const engine::RankRecord& m = result.Members[i];
        const engine::TMemberTimes& t = result.Times[i];
        out += "<tr class=\"member\">";
        out += NumberCell(m.CharRank) + NumberCell(m.MesRank) + NumberCell(m.AveRank);
        out += Cell(LogText(m.ID), "d") + Cell(LogText(m.Handle));
        out += NumberCell(m.TotalChars - m.QuotedChars) + NumberCell(m.QuotedChars) +
               NumberCell(m.TotalChars) + NumberCell(m.Posts) +
               NumberCell(static_cast<int64_t>(m.Average));
        out += Cell(RatioNumber(m.QuotedChars, m.TotalChars) + "%", "n");
        out += Cell(Minute(t.First.Posted), "d") + Cell(Minute(t.Last.Posted), "d");
        if (threads) {
            const engine::TMemberThreads& th = result.Threads[i];
            out += NumberCell(th.ThreadsStarted) + NumberCell(th.AnswersGiven) +
                   NumberCell(th.AnswersReceived) + PartnersCell(result, th.Answered) +
                   PartnersCell(result, th.AnsweredBy);
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n";
    const engine::TCounts& c = result.Totals;
    // The five spanned columns are the three ranks, the ID and the handle.
    out += "<tfoot><tr><td colspan=\"5\">" + E(text::kTotals) + " " +
           E(engine::FormatComma(static_cast<int64_t>(result.Members.size()))) + " " +
           E(text::kPersons) + "</td>";
    out += NumberCell(c.OwnChars) + NumberCell(c.QuotedChars) + NumberCell(c.TotalChars()) +
           NumberCell(c.Posts) + NumberCell(c.Posts == 0 ? 0 : c.TotalChars() / c.Posts);
    out += Cell(RatioNumber(c.QuotedChars, c.TotalChars()) + "%", "n");
    // These two cells stand under the first and last post columns, which have no total.
    out += "<td colspan=\"2\"></td>";
    if (threads) {
        int64_t started = 0, given = 0, received = 0;
        for (const engine::TMemberThreads& th : result.Threads) {
            started += th.ThreadsStarted;
            given += th.AnswersGiven;
            received += th.AnswersReceived;
        }
        // The two partner columns stay empty in the footer.
        out += NumberCell(started) + NumberCell(given) + NumberCell(received) +
               "<td colspan=\"2\"></td>";
    }
    out += "</tr></tfoot>\n</table>\n";
    return out;
}

std::string RecordRow(std::string_view name, const engine::MesRecord& post, int64_t count,
                      bool held) {
    std::string out = "<tr class=\"record\"><th>" + E(name) + "</th>";
    // A record the run does not hold fills the seven data columns with a single "none" cell.
    if (!held) return out + "<td colspan=\"7\">" + E(text::kNone) + "</td></tr>\n";
    out += Cell(PostNumber(post.Number), "d") + NumberCell(post.RoomNo) +
           Cell(Minute(post.Posted), "d") + Cell(LogText(post.ID), "d") +
           Cell(LogText(post.Handle)) + Cell(LogText(post.Title)) + NumberCell(count);
    return out + "</tr>\n";
}

std::string Records(const engine::TTallyResult& result) {
    std::string out = "<table class=\"records\">\n<thead><tr>";
    for (std::string_view column : text::kRecordColumns) out += "<th>" + E(column) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    // A record counts as held only when its count is above zero.
    out += RecordRow(text::kTopChars, result.TopCharMes, result.TopCharMes.TotalChars,
                     result.TopCharMes.TotalChars > 0);
    out += RecordRow(text::kTopQuoted, result.TopQuoteMes, result.TopQuoteMes.QuotedChars,
                     result.TopQuoteMes.QuotedChars > 0);
    return out + "</tbody>\n</table>\n";
}

std::string Figure(const char* id, const std::string& svg) {
    return std::string("<figure id=\"") + id + "\">\n" + svg + "</figure>\n";
}

}  // namespace

std::string HtmlExport(const engine::TTallyResult& result, TLogPaths paths,
                       const words::TWordsResult* words) {
    std::string report;
    // Each report line is converted to UTF-8 and escaped before it goes into the pre block, one
    // line per text line.
    engine::WriteReport(result, [&report](const std::string& line) {
        report += E(LogText(line));
        report += '\n';
    });
    TChartData charts = MakeChartData(result);
    // What the page tells of each log, in its list and in the files chart's hover titles.
    if (paths == TLogPaths::Names) charts.Files.Paths = charts.Files.Names;
    const std::string heading =
        LogText(result.Request.TallyKind == engine::ByChars ? engine::text::TitleByChars()
                                                            : engine::text::TitleByPosts());

    // Void elements are written self-closed (<meta/>, <br/>), which fits the XHTML namespace
    // declared here.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"ja\" xmlns=\"http://www.w3.org/1999/xhtml\">\n";
    out += "<head>\n<meta charset=\"utf-8\"/>\n";
    out +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\"/>\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
    // VELK_VERSION is joined to the text around it as an adjacent string literal, so it must
    // expand to one.
    out += "<meta name=\"generator\" content=\"velk-tally " VELK_VERSION "\"/>\n";
    out += "<title>" + E(heading) + " " + E(text::kPageTitle) + "</title>\n";
    out += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
    out += "<h1>" + E(heading) + "</h1>\n";
    out += "<section id=\"parameters\">\n<h2>" + E(text::kParameters) + "</h2>\n" +
           Parameters(result, charts.Files, words) + "</section>\n";
    // The charts come before the members table, which may run to thousands of rows.
    out += "<section id=\"records\">\n<h2>" + E(text::kRecords) + "</h2>\n<div class=\"wide\">" +
           Records(result) + "</div>\n</section>\n";
    out += "<section id=\"charts\">\n<h2>" + E(text::kCharts) + "</h2>\n";
    out += Figure("chart-activity", ActivitySvg(charts.Activity));
    out += Figure("chart-heatmap", HeatmapSvg(charts.Heatmap));
    out += Figure("chart-members", MembersSvg(charts.Members));
    out += Figure("chart-files", FilesSvg(charts.Files));
    out += "</section>\n";
    out += "<section id=\"members\">\n<h2>" + E(text::kMembers) + "</h2>\n<div class=\"wide\">" +
           MembersTable(result) + "</div>\n</section>\n";
    // The words section appears only for a word count that counted.
    if (words != nullptr && words->Counted) out += WordsHtmlSection(result, *words);
    // The report comes last, after the members table and the words section.
    out += "<section id=\"report\">\n<h2>" + E(text::kReport) + "</h2>\n<pre>" + report +
           "</pre>\n</section>\n";
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace exports
