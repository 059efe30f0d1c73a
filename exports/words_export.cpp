/*
 * Writes a word count result out in three forms: JSON appended into a larger document, CSV in
 * UTF-8 with a BOM or in CP932, and the HTML page's ことば section with its two SVG charts and
 * tables. Members' rows pair result.Members and words.Members by index and stop at the shorter
 * list, so both must list members in the same order. The JSON goes through TJsonText, a streaming
 * writer that reproduces the library's indented layout without building a tree. Callers of that
 * writer must close each container with the matching bracket, in reverse order of opening.
 */
#include "exports/words_export.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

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
    // An undecodable byte advances by one and gets the replacement mark, the same as a character
    // without a CP932 code, so the loop always moves forward.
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

// The class is inserted without escaping, so it must be a plain class name; the cell text itself
// is escaped.
std::string Cell(std::string_view utf8, const char* cls = nullptr) {
    std::string out = "<td";
    if (cls != nullptr) out += std::string(" class=\"") + cls + "\"";
    return out + ">" + E(utf8) + "</td>";
}

// Joins at most count entries with the ideographic comma, each as "word (1,234)"; nothing is
// escaped here, because Cell escapes the joined text.
std::string WordList(const std::vector<words::TWordCount>& list, size_t count) {
    std::string out;
    for (size_t i = 0; i < list.size() && i < count; ++i) {
        if (i > 0) out += "、";
        out += list[i].Word + " (" + engine::FormatComma(list[i].Count) + ")";
    }
    return out;
}

}  // namespace

// Gives one decimal place; e.g. 3 laughs in 40 posts give "7.5", and zero posts give "0.0" instead
// of a division by zero.
std::string Per100(int64_t count, int64_t posts) {
    char buf[32];
    std::snprintf(
        buf, sizeof buf, "%.1f",
        posts == 0 ? 0.0 : static_cast<double>(count) * 100.0 / static_cast<double>(posts));
    return buf;
}

namespace {

// JSON text as the JSON library's dump(2) writes it, appended to out one value at a time: a
// container's elements each on a line of their own, indented by two a level, an empty one as
// [] or {}. Written directly because the tree of a run's words, twenty words and twenty
// keywords for each of thousands of members, costs more to build, write and free than the
// counting it follows leaves time for.
class TJsonText {
public:
    // level: how deep in the document the first value written is.
    TJsonText(std::string& out, size_t level) : out_(out), level_(level) {}

    // Element first writes the comma and line break that this container needs as an element of its
    // parent; the new flag records that nothing is inside yet.
    void Open(char bracket) {
        Element();
        out_ += bracket;
        filled_.push_back(false);
    }
    // An empty container closes straight after its opening bracket. A filled one puts the bracket
    // on a line of its own, at the parent's depth because the flag is popped first; e.g. at level
    // 0, {"a": 1} comes out as "{", "  \"a\": 1", "}".
    void Close(char bracket) {
        const bool filled = filled_.back();
        filled_.pop_back();
        if (filled) NewLine();
        out_ += bracket;
    }
    // keyed_ makes the next Element skip the comma and line break, so the value follows ": " on
    // the same line.
    void Key(std::string_view key) {
        Element();
        String(key);
        out_ += ": ";
        keyed_ = true;
    }
    void Value(std::string_view s) {
        Element();
        String(s);
    }
    void Value(int64_t n) {
        Element();
        out_ += std::to_string(n);
    }
    void Value(double x) {
        Element();
        // Goes through the library, so the number's digits match what dump writes for a double.
        out_ += Json(x).dump();
    }

private:
    // Before a value: the comma and line of an element, unless it is a key's value.
    void Element() {
        if (keyed_) {
            keyed_ = false;
            return;
        }
        // A top-level value has nothing before it.
        if (filled_.empty()) return;
        if (filled_.back()) out_ += ',';
        filled_.back() = true;
        NewLine();
    }
    void NewLine() {
        out_ += '\n';
        // The indent is two spaces per level: level_ counts the levels outside this writer, and
        // filled_.size() counts the containers open inside it.
        out_.append(2 * (level_ + filled_.size()), ' ');
    }
    // Text that needs no escape nor replacement as it stands; the rest as the library writes it.
    void String(std::string_view s) {
        bool plain = true;
        // ASCII control characters, quote, backslash and DEL end the plain path; any other byte
        // from 0x80 up must begin a sequence that DecodeUtf8 accepts (n != 0), otherwise the text
        // goes through the library.
        for (size_t i = 0; i < s.size() && plain;) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                plain = c >= 0x20 && c != '"' && c != '\\' && c != 0x7F;
                ++i;
                continue;
            }
            char32_t cp = 0;
            const size_t n = sjis::DecodeUtf8(s, i, cp);
            plain = n != 0;
            i += n;
        }
        if (plain) {
            out_ += '"';
            out_ += s;
            out_ += '"';
        } else {
            // On one line with ensure_ascii off, so non-ASCII text stays UTF-8; the replace
            // handler turns invalid UTF-8 into U+FFFD instead of throwing.
            out_ += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

    std::string& out_;
    const size_t level_;
    std::vector<bool> filled_;  // of each open container: an element written
    bool keyed_ = false;
};

}  // namespace

// Writes one object whose keys come in a fixed order: dictionary, top, months, members, art_posts;
// level is the depth at which the object sits in the enclosing document.
void AppendWordsJson(const engine::TTallyResult& result, const words::TWordsResult& words,
                     std::string& out, size_t level) {
    TJsonText j(out, level);
    j.Open('{');
    j.Key("dictionary");
    j.Value(words.Dictionary);
    j.Key("top");
    j.Open('[');
    // Only the top list is capped, at words::kTopWords; the months', members' and keyword lists
    // are written in full.
    for (size_t i = 0; i < words.Words.size() && i < words::kTopWords; ++i) {
        const words::TWordEntry& w = words.Words[i];
        j.Open('{');
        j.Key("word");
        j.Value(w.Word);
        j.Key("count");
        j.Value(w.Count);
        j.Key("members");
        j.Value(w.Members);
        j.Key("first_month");
        j.Value(IsoMonth(w.FirstMonth));
        j.Close('}');
    }
    j.Close(']');
    const auto counts = [&](const std::vector<words::TWordCount>& list) {
        j.Open('[');
        for (const words::TWordCount& w : list) {
            j.Open('{');
            j.Key("word");
            j.Value(w.Word);
            j.Key("count");
            j.Value(w.Count);
            j.Close('}');
        }
        j.Close(']');
    };
    j.Key("months");
    j.Open('[');
    for (const words::TMonthWords& m : words.Months) {
        j.Open('{');
        j.Key("month");
        j.Value(IsoMonth(m.Month));
        j.Key("top");
        counts(m.Top);
        j.Close('}');
    }
    j.Close(']');
    j.Key("members");
    j.Open('[');
    for (size_t i = 0; i < result.Members.size() && i < words.Members.size(); ++i) {
        const words::TMemberWords& m = words.Members[i];
        j.Open('{');
        j.Key("id");
        j.Value(LogText(result.Members[i].ID));
        j.Key("words");
        counts(m.Words);
        j.Key("keywords");
        j.Open('[');
        for (const words::TKeyword& k : m.Keywords) {
            j.Open('{');
            j.Key("word");
            j.Value(k.Word);
            j.Key("count");
            j.Value(k.Count);
            j.Key("score");
            // Rounded to three decimals, e.g. 12.34567 becomes 12.346.
            j.Value(std::round(k.Score * 1000.0) / 1000.0);
            j.Close('}');
        }
        j.Close(']');
        j.Key("laughs");
        j.Value(m.Expressions.Laughs);
        j.Key("kaomoji");
        j.Value(m.Expressions.Kaomoji);
        j.Key("questions");
        j.Value(m.Expressions.Questions);
        j.Key("exclamations");
        j.Value(m.Expressions.Exclamations);
        j.Key("art_posts");
        j.Value(m.ArtPosts);
        j.Close('}');
    }
    j.Close(']');
    j.Key("art_posts");
    j.Open('[');
    for (const words::TArtPost& a : words.ArtPosts) {
        j.Open('{');
        j.Key("file");
        // The file is written as its index; the HTML section turns the same index into a label.
        j.Value(static_cast<int64_t>(a.File));
        j.Key("number");
        j.Value(int64_t{a.Number});
        j.Key("id");
        j.Value(LogText(a.ID));
        j.Close('}');
    }
    j.Close(']');
    j.Close('}');
}

// Lists every word, not only the top ones, with CRLF line ends; the header is ASCII, so it is the
// same in both encodings, and only the UTF-8 form gets the BOM.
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
    // MakeWordBars' default count, kWordBars, limits this chart.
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
        // At most ten keywords are shown, words only, while the words column shows ten words with
        // their counts.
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
        // Labels are built once for the request's checked files; an art post whose file index lies
        // past them gets an empty cell.
        const std::vector<std::string> labels = FileLabels(result.Request.CheckedFiles);
        out += "<div class=\"wide\"><table class=\"art-posts\">\n<thead><tr>";
        for (std::string_view c : text::kArtColumns) out += "<th>" + E(c) + "</th>";
        out += "</tr></thead>\n<tbody>\n";
        for (const words::TArtPost& a : words.ArtPosts) {
            char number[16];
            // Zero-padded to five digits, e.g. 42 becomes "#00042".
            std::snprintf(number, sizeof number, "#%05d", a.Number);
            out += "<tr>" + Cell(a.File < labels.size() ? labels[a.File] : std::string()) +
                   Cell(number, "d") + Cell(LogText(a.ID), "d") + "</tr>\n";
        }
        out += "</tbody>\n</table></div>\n";
    }
    return out + "</section>\n";
}

}  // namespace exports
