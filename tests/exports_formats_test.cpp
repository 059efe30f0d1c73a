// CSV, JSON and HTML of a run's result: a table of members whose handles need care (, " < &, NEC
// and IBM extension characters, formula-like text, a control byte), byte for byte where the
// format is ours to fix, and an empty result in every format.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/report.h"
#include "engine/saved_report.h"
#include "exports/csv_export.h"
#include "exports/exports.h"
#include "exports/html_export.h"
#include "exports/json_export.h"
#include "exports/texts.h"
#include "exports_test_util.h"

using namespace exports;
using namespace exports_test;

namespace {

// Written before the header only by TCsvEncoding::Utf8Bom; the Cp932 output checked below starts
// directly with the header.
const char* const kBom = "\xEF\xBB\xBF";

// Six members, all totals apart so that the report's order is fixed: A 50 (2 posts), B 25,
// C 20, D 12, E 10, F 5.
engine::TTallyResult Members() {
    // Each row reads id, handle, year, month, day, hour, minute, own chars, quoted chars, and
    // handles go through J so the records carry CP932 as logs do. The last row is a second post by
    // AAA00001 in May, which makes its totals 40 own and 10 quoted, 50 in all over 2 posts.
    return Result({
        {"AAA00001", "a,b", 1998, 4, 1, 10, 0, 30, 10},
        {"BBB00002", "say \"hi\"", 1998, 4, 2, 11, 0, 25, 0},
        {"CCC00003", "<b>&", 1998, 4, 3, 12, 0, 15, 5},
        {"DDD00004", J("①㈱ⅰ髙"), 1998, 4, 4, 13, 0, 12, 0},
        {"EEE00005", "=SUM(A1)", 1998, 4, 5, 14, 0, 8, 2},
        {"FFF00006", J("-ぽち-"), 1998, 4, 6, 15, 0, 5, 0},
        {"AAA00001", "a,b", 1998, 5, 10, 16, 30, 10, 0},
    });
}

// The rows after the header, as they must read in UTF-8.
const std::vector<std::string> kRows = {
    "1,1,1,AAA00001,\"a,b\",40,10,50,2,25,20.00,1998-04-01,1998-05-10",
    "2,2,1,BBB00002,\"say \"\"hi\"\"\",25,0,25,1,25,0.00,1998-04-02,1998-04-02",
    "3,2,3,CCC00003,<b>&,15,5,20,1,20,25.00,1998-04-03,1998-04-03",
    "4,2,4,DDD00004,①㈱ⅰ髙,12,0,12,1,12,0.00,1998-04-04,1998-04-04",
    "5,2,5,EEE00005,'=SUM(A1),8,2,10,1,10,20.00,1998-04-05,1998-04-05",
    "6,2,6,FFF00006,'-ぽち-,5,0,5,1,5,0.00,1998-04-06,1998-04-06",
};

// The expected header is the column names joined by plain commas, with no quoting.
std::string Header() {
    std::string h;
    for (std::string_view c : text::kMemberColumns) h += (h.empty() ? "" : ",") + std::string(c);
    return h;
}

TEST(CsvExport, Utf8WithMark) {
    // Every line, the last included, ends in CRLF, and the mark comes once, before the header.
    std::string want = kBom + Header() + "\r\n";
    for (const std::string& row : kRows) want += row + "\r\n";
    EXPECT_EQ(CsvExport(Members(), TCsvEncoding::Utf8Bom), want);
}

TEST(CsvExport, Cp932) {
    // The CP932 file is expected to equal the UTF-8 lines each converted by J, with no mark, so
    // quoting and the formula guard must come out the same in both encodings.
    std::string want = J(Header()) + "\r\n";
    for (const std::string& row : kRows) want += J(row) + "\r\n";
    const std::string got = CsvExport(Members(), TCsvEncoding::Cp932);
    EXPECT_EQ(got, want);
    // The NEC and IBM extension characters stand as their own CP932 codes.
    EXPECT_NE(got.find("\x87\x40\x87\x8A\xFA\x40\xFB\xFC"), std::string::npos);
}

// With no members the file is still the header line with its CRLF, in both encodings.
TEST(CsvExport, EmptyResultIsTheHeaderAlone) {
    const engine::TTallyResult empty = Result({});
    EXPECT_EQ(CsvExport(empty, TCsvEncoding::Utf8Bom), kBom + Header() + "\r\n");
    EXPECT_EQ(CsvExport(empty, TCsvEncoding::Cp932), J(Header()) + "\r\n");
}

// Quoting is expected only for a comma, a double quote, CR or LF, with inner quotes doubled, so a
// lone quote becomes four quotes; HTML characters and an apostrophe pass unchanged.
TEST(CsvExport, Fields) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},           {"", ""},
        {"a,b", "\"a,b\""},           {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},           {"line\r\nbreak", "\"line\r\nbreak\""},
        {"lf\nonly", "\"lf\nonly\""}, {"<&>'", "<&>'"},
        {J("表示"), J("表示")},  // 0x5C as a trail byte needs nothing
    };
    // The input is streamed on failure so the failing case is named.
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

// From the cases: ASCII and ideographic spaces before the head are skipped, so " =x" is guarded
// but " x" is not; a full-width sign alone, as "＝", is enough; a sign after the first character,
// as in "a=b", and the empty handle stay unguarded.
TEST(CsvExport, FormulaGuard) {
    // Every head a spreadsheet takes as a formula gets an apostrophe, in both encodings; with a
    // comma the guarded text is quoted.
    const struct {
        // Converted by J before posting, so the CP932 run meets the full-width signs and spaces as
        // CP932 bytes.
        const char* handle;  // UTF-8
        bool guarded;
    } cases[] = {
        {"=SUM(A1)", true}, {"+1", true},  {"-1", true},   {"@x", true},    {"=A,B", true},
        {"\tx", true},      {"\rx", true}, {"＝1", true},  {"＋1", true},   {"－1", true},
        {"＠x", true},      {" =x", true}, {"  -x", true}, {"　＋x", true}, {" 　＠x", true},
        {"a=b", false},     {" x", false}, {"ー", false},  {"＝", true},    {"", false},
    };
    for (const auto& c : cases) {
        // One post of 40 own chars, so the own column right after the handle reads 40 and the
        // search can anchor the field on both sides.
        const engine::TTallyResult r = Result({{"AAA00001", J(c.handle), 1998, 4, 1, 10, 0, 40}});
        // The apostrophe goes before the whole handle, leading spaces included: " =x" shows as "'
        // =x".
        const std::string shown = (c.guarded ? "'" : "") + std::string(c.handle);
        const std::string utf8 = CsvExport(r, TCsvEncoding::Utf8Bom);
        // CsvField is applied to the guarded text, so "=A,B" is expected as a quoted field with
        // the apostrophe inside the quotes.
        EXPECT_NE(utf8.find(",AAA00001," + CsvField(shown) + ",40,"), std::string::npos)
            << c.handle << "\n"
            << utf8;
        const std::string cp932 = CsvExport(r, TCsvEncoding::Cp932);
        // Here the guarded text is converted first and quoted after, to match the exporter's CP932
        // bytes.
        EXPECT_NE(cp932.find(",AAA00001," + CsvField(J(shown)) + ",40,"), std::string::npos)
            << c.handle;
    }
}

// A's figures: average 50/2 = 25 and quote ratio 10/50 = 20 percent; its posts fall in April and
// May, hence two months with May second.
TEST(JsonExport, Members) {
    const auto j = nlohmann::json::parse(JsonExport(Members()));
    EXPECT_EQ(j["format"], "velk-tally result");
    EXPECT_EQ(j["request"]["kind"], "chars");
    EXPECT_EQ(j["request"]["period"], nlohmann::json({{"mode", "none"}}));
    EXPECT_EQ(j["request"]["logs"][0]["name"], "MES_01.LOG");
    ASSERT_EQ(j["members"].size(), 6u);
    const auto& a = j["members"][0];
    EXPECT_EQ(a["id"], "AAA00001");
    EXPECT_EQ(a["handle"], "a,b");
    EXPECT_EQ(a["posts"], 2);
    EXPECT_EQ(a["own_chars"], 40);
    EXPECT_EQ(a["quoted_chars"], 10);
    EXPECT_EQ(a["total_chars"], 50);
    EXPECT_EQ(a["average"], 25.0);
    EXPECT_EQ(a["quote_ratio"], 20.0);
    EXPECT_EQ(a["first_post"]["posted"], "1998-04-01T10:00");
    EXPECT_EQ(a["last_post"]["posted"], "1998-05-10T16:30");
    ASSERT_EQ(a["months"].size(), 2u);
    EXPECT_EQ(a["months"][1]["month"], "1998-05");
    EXPECT_EQ(a["months"][1]["posts"], 1);
    const std::vector<std::string> handles = {"a,b",    "say \"hi\"", "<b>&",
                                              "①㈱ⅰ髙", "=SUM(A1)",   "-ぽち-"};
    for (size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(j["members"][i]["handle"], handles[i]);
    // Seven posts over six members, and 50+25+20+12+10+5 = 122 chars.
    EXPECT_EQ(j["totals"]["posts"], 7);
    EXPECT_EQ(j["totals"]["total_chars"], 122);
    // Quoted chars are 10+5+2 = 17, and 17/122 is 13.934 percent, kept to two decimals.
    EXPECT_EQ(j["totals"]["quote_ratio"], 13.93);  // 17 of 122
    EXPECT_EQ(j["records"]["most_chars"]["handle"], "a,b");
    // A's April post, 30 own and 10 quoted, has the most quoted chars, and the record carries that
    // post's 40 rather than A's 50.
    EXPECT_EQ(j["records"]["most_quoted"]["total_chars"], 40);
    // One entry per day with posts: six days in April and one in May.
    EXPECT_EQ(j["days"].size(), 7u);
    ASSERT_EQ(j["weekday_hours"].size(), 7u);
    // 1998-04-01 was a Wednesday.
    EXPECT_EQ(j["weekday_hours"][2]["weekday"], 3);
    // Index 2 holds weekday 3, and A's Wednesday post at 10:00 is the only post in that hour.
    EXPECT_EQ(j["weekday_hours"][2]["hours"][10]["posts"], 1);
    // Every post came from file 0, the single default log.
    EXPECT_EQ(j["files"][0]["posts"], 7);
}

// An empty result still has every section, with empty lists and null records.
TEST(JsonExport, EmptyResultAndControlBytes) {
    const auto empty = nlohmann::json::parse(JsonExport(Result({})));
    EXPECT_TRUE(empty["members"].empty());
    EXPECT_TRUE(empty["days"].empty());
    EXPECT_TRUE(empty["records"]["most_chars"].is_null());
    EXPECT_TRUE(empty["records"]["most_quoted"].is_null());
    // The ratio is 0 when there are no chars to divide by.
    EXPECT_EQ(empty["totals"]["quote_ratio"], 0.0);

    // A control byte and a byte without a character survive as characters of their own.
    const std::string json = JsonExport(Result({{"AAA00001", "x\x01\x80y", 1998, 4, 1, 0, 0}}));
    EXPECT_NE(json.find("\\u0001"), std::string::npos);
    const auto j = nlohmann::json::parse(json);
    // Only the first two characters are pinned; what the 0x80 byte becomes is not checked.
    EXPECT_EQ(j["members"][0]["handle"].get<std::string>().substr(0, 2), "x\x01");
}

TEST(JsonExport, LogPathsAndNames) {
    // Paths as the window shows them (a CP932 name converted, UTF-8 kept), names from the
    // cleaned paths.
    const engine::TTallyResult r =
        Result({}, {"d/a/" + J("会議室") + ".log", "d/a//x.log", "/ユーザー/a/./x.log", "-"});
    const auto j = nlohmann::json::parse(JsonExport(r));
    const auto& logs = j["request"]["logs"];
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_EQ(logs[0]["path"], "d/a/会議室.log");
    // The CP932 folder and name are shown converted to UTF-8.
    EXPECT_EQ(logs[0]["name"], "会議室.log");
    EXPECT_EQ(logs[1]["path"], "d/a//x.log");
    // Both x.log logs end in a/x.log, so each name keeps one folder more: d/a/x.log and
    // ユーザー/a/x.log, with the doubled slash, the "." and the leading slash gone.
    EXPECT_EQ(logs[1]["name"], "d/a/x.log");
    EXPECT_EQ(logs[2]["path"], "/ユーザー/a/./x.log");
    EXPECT_EQ(logs[2]["name"], "ユーザー/a/x.log");
    EXPECT_EQ(logs[3]["name"], "-");
    // The file list uses the same name as the request's logs.
    EXPECT_EQ(j["files"][0]["name"], "会議室.log");
}

TEST(JsonExport, RequestAsRun) {
    engine::TTallyResult r = Members();
    // The numbers stay the strings given, leading zeros included.
    r.Request.PeriodMode = engine::PeriodNumber;
    r.Request.NumberFrom = "00010";
    r.Request.NumberTo = "00020";
    r.Request.TallyKind = -1;  // acts as ByPosts
    // Stored in CP932 like log text; the JSON must show it in UTF-8.
    r.QuotePattern = J("^[ 　]*[>|＞｜》〉≫].*$");
    const auto j = nlohmann::json::parse(JsonExport(r));
    EXPECT_EQ(j["request"]["kind"], "posts");
    EXPECT_EQ(j["request"]["period"]["mode"], "numbers");
    EXPECT_EQ(j["request"]["period"]["to"], "00020");
    EXPECT_EQ(j["request"]["quote_pattern"], "^[ 　]*[>|＞｜》〉≫].*$");
}

// Overlapping matches count too, since each search restarts one byte after the last hit:
// Count("aaa", "aa") is 2.
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(HtmlExport, EscapesEveryTextFromALog) {
    engine::TTallyResult r = Members();
    r.Request.CheckedFiles = {"/logs/<x>&.LOG"};
    const std::string html = HtmlExport(r);
    // rfind from position 0 can match only at the start, so the page must begin with the doctype.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(Count(html, "<tr class=\"member\">"), 6u);
    EXPECT_NE(html.find("&lt;b&gt;&amp;"), std::string::npos);
    // No raw <b> anywhere, so the page's own markup may not use that tag either.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("say &quot;hi&quot;"), std::string::npos);
    EXPECT_NE(html.find("①㈱ⅰ髙"), std::string::npos);
    // Only the log's name is listed, escaped; the /logs folder does not show.
    EXPECT_NE(html.find("<li>&lt;x&gt;&amp;.LOG</li>"), std::string::npos);
    EXPECT_EQ(html.find("<x>"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("Content-Security-Policy"), std::string::npos);
    // Each of the four charts appears exactly once, each as its own svg.
    for (const char* id : {"chart-activity", "chart-heatmap", "chart-members", "chart-files"})
        EXPECT_EQ(Count(html, std::string("<figure id=\"") + id + "\">"), 1u) << id;
    EXPECT_EQ(Count(html, "<svg xmlns="), 4u);
    // The report, in UTF-8, in the <pre>.
    EXPECT_NE(html.find("<pre>【発言文字数順集計】\n"), std::string::npos);
}

// The tenth field puts one post in file 0 and one in file 1.
TEST(HtmlExport, LogsByNameUnlessFullPathsAreAsked) {
    // A CP932 folder name shows converted, as the window shows it.
    engine::TTallyResult r =
        Result({{"AAA00001", "a", 1998, 4, 1, 10, 0, 5, 0, 0},
                {"BBB00002", "b", 1998, 4, 2, 10, 0, 5, 0, 1}},
               {"/home/someone/" + J("ログ") + "/MES_01.LOG", "/home/someone/old/./MES_02.LOG"});
    const std::string named = HtmlExport(r);
    // By default no folder of any log reaches the page.
    EXPECT_EQ(named.find("/home/someone"), std::string::npos);
    EXPECT_NE(named.find("<li>MES_01.LOG</li><li>MES_02.LOG</li>"), std::string::npos);
    EXPECT_NE(named.find("<title>MES_01.LOG: 発言数 1</title>"), std::string::npos);
    // Names is the default both for HtmlExport and for ExportBytes.
    EXPECT_EQ(HtmlExport(r, TLogPaths::Names), named);
    EXPECT_EQ(ExportBytes(r, TExportFormat::Html), named);

    // Full paths keep "./" as written and show the CP932 folder converted.
    const std::string full = HtmlExport(r, TLogPaths::Full);
    EXPECT_NE(
        full.find("<li>/home/someone/ログ/MES_01.LOG</li><li>/home/someone/old/./MES_02.LOG</li>"),
        std::string::npos);
    EXPECT_NE(full.find("<title>/home/someone/ログ/MES_01.LOG: 発言数 1</title>"),
              std::string::npos);
    // ExportBytes takes the CSV encoding before the log paths, so one is given here for HTML too.
    EXPECT_EQ(ExportBytes(r, TExportFormat::Html, TCsvEncoding::Utf8Bom, TLogPaths::Full), full);
}

TEST(HtmlExport, ControlBytesBecomeReplacementCharacters) {
    const std::string html = HtmlExport(Result({{"AAA00001", "x\x01\x1by", 1998, 4, 1, 0, 0}}));
    EXPECT_EQ(html.find('\x01'), std::string::npos);
    EXPECT_EQ(html.find('\x1b'), std::string::npos);
    // Each control byte becomes one U+FFFD, written as its three UTF-8 bytes, and the letters
    // around them stay.
    EXPECT_NE(html.find("x\xEF\xBF\xBD\xEF\xBF\xBDy"), std::string::npos);
}

TEST(HtmlExport, EmptyResult) {
    const std::string html = HtmlExport(Result({}));
    // No member rows, yet all four charts are still drawn.
    EXPECT_EQ(Count(html, "<tr class=\"member\">"), 0u);
    EXPECT_EQ(Count(html, "<svg xmlns="), 4u);
    // The no-posts text shows at least in the activity and members charts.
    EXPECT_GE(Count(html, std::string(text::kNoPosts)), 2u);  // activity and members
    EXPECT_NE(html.find("<pre>【発言文字数順集計】\n"), std::string::npos);
}

TEST(ExportBytes, TextIsTheSavedReport) {
    const engine::TTallyResult r = Members();
    std::vector<std::string> lines;
    // The lines WriteReport emits are gathered in order and handed to SavedReport for the expected
    // text.
    engine::WriteReport(r, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(ExportBytes(r, TExportFormat::Text), engine::SavedReport(lines));
    EXPECT_EQ(ExportBytes(r, TExportFormat::Csv, TCsvEncoding::Cp932),
              CsvExport(r, TCsvEncoding::Cp932));
    EXPECT_EQ(ExportBytes(r, TExportFormat::Json), JsonExport(r));
    EXPECT_EQ(ExportBytes(r, TExportFormat::Html), HtmlExport(r));
    EXPECT_EQ(FormatSuffix(TExportFormat::Html), ".html");
}

}  // namespace
