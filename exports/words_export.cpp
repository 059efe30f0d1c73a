#include "exports/words_export.h"

#include <cmath>
#include <cstdio>

#include "engine/report.h"
#include "exports/export_text.h"
#include "exports/svg_charts.h"
#include "exports/texts.h"
#include "exports/words_chart.h"
#include "exports/words_json.h"
#include "sjis/convert.h"

namespace exports {
namespace {

using Json = nlohmann::ordered_json;

// A word (UTF-8) in CP932, a character without a CP932 form as 〓, as the reader shows one.
std::string WordCp932(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        size_t n = sjis::DecodeUtf8(utf8, i, c);
        std::string code = n == 0 ? std::string() : sjis::Cp932CodeOf(c);
        out += code.empty() ? std::string("\x81\xAC") : code;
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::string E(std::string_view utf8) {
    return XmlEscape(utf8);
}

std::string Cell(std::string_view utf8, const char* cls = nullptr) {
    std::string out = "<td";
    if (cls != nullptr) out += std::string(" class=\"") + cls + "\"";
    return out + ">" + E(utf8) + "</td>";
}

std::string WordList(const std::vector<words::TWordCount>& list, size_t count) {
    std::string out;
    for (size_t i = 0; i < list.size() && i < count; ++i) {
        if (i > 0) out += "、";
        out += list[i].Word + " (" + engine::FormatComma(list[i].Count) + ")";
    }
    return out;
}

}  // namespace

std::string Per100(int64_t count, int64_t posts) {
    char buf[32];
    std::snprintf(
        buf, sizeof buf, "%.1f",
        posts == 0 ? 0.0 : static_cast<double>(count) * 100.0 / static_cast<double>(posts));
    return buf;
}

Json WordsJson(const engine::TTallyResult& result, const words::TWordsResult& words) {
    Json j;
    j["dictionary"] = words.Dictionary;
    Json top = Json::array();
    for (size_t i = 0; i < words.Words.size() && i < words::kTopWords; ++i) {
        const words::TWordEntry& w = words.Words[i];
        Json e;
        e["word"] = w.Word;
        e["count"] = w.Count;
        e["members"] = w.Members;
        e["first_month"] = IsoMonth(w.FirstMonth);
        top.push_back(std::move(e));
    }
    j["top"] = std::move(top);
    const auto counts = [](const std::vector<words::TWordCount>& list) {
        Json a = Json::array();
        for (const words::TWordCount& w : list) {
            Json e;
            e["word"] = w.Word;
            e["count"] = w.Count;
            a.push_back(std::move(e));
        }
        return a;
    };
    Json months = Json::array();
    for (const words::TMonthWords& m : words.Months) {
        Json e;
        e["month"] = IsoMonth(m.Month);
        e["top"] = counts(m.Top);
        months.push_back(std::move(e));
    }
    j["months"] = std::move(months);
    Json members = Json::array();
    for (size_t i = 0; i < result.Members.size() && i < words.Members.size(); ++i) {
        const words::TMemberWords& m = words.Members[i];
        Json e;
        e["id"] = LogText(result.Members[i].ID);
        e["words"] = counts(m.Words);
        Json keywords = Json::array();
        for (const words::TKeyword& k : m.Keywords) {
            Json w;
            w["word"] = k.Word;
            w["count"] = k.Count;
            w["score"] = std::round(k.Score * 1000.0) / 1000.0;
            keywords.push_back(std::move(w));
        }
        e["keywords"] = std::move(keywords);
        e["laughs"] = m.Expressions.Laughs;
        e["kaomoji"] = m.Expressions.Kaomoji;
        e["questions"] = m.Expressions.Questions;
        e["exclamations"] = m.Expressions.Exclamations;
        e["art_posts"] = m.ArtPosts;
        members.push_back(std::move(e));
    }
    j["members"] = std::move(members);
    Json art = Json::array();
    for (const words::TArtPost& a : words.ArtPosts) {
        Json e;
        e["file"] = a.File;
        e["number"] = a.Number;
        e["id"] = LogText(a.ID);
        art.push_back(std::move(e));
    }
    j["art_posts"] = std::move(art);
    return j;
}

std::string WordsCsv(const words::TWordsResult& words, TCsvEncoding encoding) {
    const bool utf8 = encoding == TCsvEncoding::Utf8Bom;
    std::string out = utf8 ? "\xEF\xBB\xBF" : "";
    out += "word,count,members,first_month\r\n";
    for (const words::TWordEntry& w : words.Words) {
        out += CsvTextField(utf8 ? w.Word : WordCp932(w.Word), w.Word) + ',';
        out += std::to_string(w.Count) + ',' + std::to_string(w.Members) + ',' +
               IsoMonth(w.FirstMonth) + "\r\n";
    }
    return out;
}

std::string WordsHtmlSection(const engine::TTallyResult& result, const words::TWordsResult& words) {
    std::string out = "<section id=\"words\">\n<h2>" + E(text::kWords) + "</h2>\n";
    out += "<table class=\"parameters\">\n<tr><th>" + E(text::kDictionary) + "</th><td><code>" +
           E(words.Dictionary) + "</code></td></tr>\n";
    out += "<tr><th>" + E(text::kArtPosts) + "</th><td>" +
           E(words.ExcludeArt ? text::kArtLeftOut : text::kArtCounted) + "</td></tr>\n</table>\n";
    out += "<figure id=\"chart-words\">\n" + WordBarsSvg(MakeWordBars(words)) + "</figure>\n";

    out += "<h3>" + E(text::kWordsByMonth) + "</h3>\n";
    out += "<figure id=\"chart-word-months\">\n" +
           WordMonthsSvg(MakeWordMonths(words, TopWords(words, kMonthLines))) + "</figure>\n";
    out += "<div class=\"wide\"><table class=\"word-months\">\n<thead><tr><th>" + E(text::kMonth) +
           "</th><th>" + E(text::kWords) + "</th></tr></thead>\n<tbody>\n";
    for (const words::TMonthWords& m : words.Months)
        out +=
            "<tr>" + Cell(IsoMonth(m.Month), "d") + Cell(WordList(m.Top, m.Top.size())) + "</tr>\n";
    out += "</tbody>\n</table></div>\n";

    out += "<h3>" + E(text::kMemberWords) + "</h3>\n<p>" + E(text::kKeynessNote) + "</p>\n";
    out += "<div class=\"wide\"><table class=\"member-words\">\n<thead><tr>";
    size_t column = 0;
    for (std::string_view c : text::kMemberWordColumns) {
        // The expressions' columns are per 100 posts.
        const bool rate = column >= 5 && column <= 8;
        out += "<th>" + E(c) + (rate ? "<br/>" + E(text::kPer100Posts) : std::string()) + "</th>";
        ++column;
    }
    out += "</tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < result.Members.size() && i < words.Members.size(); ++i) {
        const engine::RankRecord& r = result.Members[i];
        const words::TMemberWords& m = words.Members[i];
        std::string keywords;
        for (size_t k = 0; k < m.Keywords.size() && k < 10; ++k) {
            if (k > 0) keywords += "、";
            keywords += m.Keywords[k].Word;
        }
        out += "<tr>" + Cell(LogText(r.ID), "d") + Cell(LogText(r.Handle)) +
               Cell(engine::FormatComma(r.Posts), "n") + Cell(WordList(m.Words, 10)) +
               Cell(keywords) + Cell(Per100(m.Expressions.Laughs, r.Posts), "n") +
               Cell(Per100(m.Expressions.Kaomoji, r.Posts), "n") +
               Cell(Per100(m.Expressions.Questions, r.Posts), "n") +
               Cell(Per100(m.Expressions.Exclamations, r.Posts), "n") +
               Cell(engine::FormatComma(m.ArtPosts), "n") + "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";

    out += "<h3>" + E(text::kArtPosts) + "</h3>\n";
    if (words.ArtPosts.empty()) {
        out += "<p>" + E(text::kNone) + "</p>\n";
    } else {
        const std::vector<std::string> labels = FileLabels(result.Request.CheckedFiles);
        out += "<div class=\"wide\"><table class=\"art-posts\">\n<thead><tr>";
        for (std::string_view c : text::kArtColumns) out += "<th>" + E(c) + "</th>";
        out += "</tr></thead>\n<tbody>\n";
        for (const words::TArtPost& a : words.ArtPosts) {
            char number[16];
            std::snprintf(number, sizeof number, "#%05d", a.Number);
            out += "<tr>" + Cell(a.File < labels.size() ? labels[a.File] : std::string()) +
                   Cell(number, "d") + Cell(LogText(a.ID), "d") + "</tr>\n";
        }
        out += "</tbody>\n</table></div>\n";
    }
    return out + "</section>\n";
}

}  // namespace exports
