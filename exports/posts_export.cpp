/*
 * Writes velk-posts' listing as pieces the caller emits in order: a head, one piece per post, then
 * a tail, in JSON or in CSV. The JSON head reuses velk-tally's request object by filling a bare
 * TTallyResult, then adds the filters. All JSON pieces are joined by hand, with indentation
 * matching the library's two-space dump, so the streamed text reads as a single dumped document.
 * CSV rows are built field by field in UTF-8 after a byte order mark, or in CP932, and each ends
 * in CR LF.
 */
#include "exports/posts_export.h"

#include <nlohmann/json.hpp>

#include "engine/texts.h"
#include "exports/export_text.h"
#include "exports/json_request.h"
#include "exports/texts.h"
#include "sjis/convert.h"

namespace exports {
namespace {

using Json = nlohmann::ordered_json;

// Same dump settings and C1 escaping as JsonExport, so both tools write identical bytes for the
// same values.
std::string Dump(const Json& j) {
    std::string out = j.dump(2, ' ', false, Json::error_handler_t::replace);
    EscapeC1Controls(out);
    return out;
}

// A value dumped as it stands nested `spaces` deep in the document.
std::string Nested(const Json& j, size_t spaces) {
    // Adds `spaces` after every newline, leaving the first line alone because the caller places it
    // after a key. With 4, "{\n  \"a\": 1\n}" becomes "{\n      \"a\": 1\n    }".
    std::string out;
    for (char c : Dump(j)) {
        out += c;
        if (c == '\n') out.append(spaces, ' ');
    }
    return out;
}

// Filters not given are written as null, so every listing has the same request keys.
Json TextOrNull(bool given, const std::string& cp932) {
    return given ? Json(LogText(cp932)) : Json(nullptr);
}

// "yyyy-mm-dd hh:mm".
std::string Minute(engine::TDateTime value) {
    // Index 10 is the character right after the ten-character yyyy-mm-dd date. It is replaced with
    // a space for the CSV column.
    std::string s = IsoMinute(value);
    s[10] = ' ';
    return s;
}

}  // namespace

std::string PostText(const std::vector<TPostLine>& lines, std::string_view lineEnd) {
    std::string out;
    for (const TPostLine& line : lines) {
        out += line.Text;
        // A line cut at the reader's limit carries the cut mark before its line end.
        if (line.Cut) out += engine::text::LineCutMark();
        out += lineEnd;
    }
    return out;
}

std::string PostsJsonHead(const TPostsRequest& request) {
    // Only Request and QuotePattern are set, the two things RequestJsonOf reads.
    engine::TTallyResult shell;
    shell.Request = request.Request;
    shell.QuotePattern = request.QuotePattern;
    Json req = RequestJsonOf(shell);
    req["member"] = TextOrNull(request.HasMember, request.Member);
    req["grep"] = TextOrNull(request.HasGrep, request.Grep);
    req["title"] = TextOrNull(request.HasTitle, request.Title);
    req["full"] = request.Full;
    Json files = Json::array();
    const std::vector<std::string> labels = FileLabels(request.Request.CheckedFiles);
    // Unlike the tally's "logs", each file here is named and located. A post's "file" index points
    // into this array.
    for (size_t i = 0; i < labels.size(); ++i) {
        Json file;
        file["name"] = labels[i];
        file["path"] = PathText(request.Request.CheckedFiles[i]);
        files.push_back(std::move(file));
    }
    // The head leaves the posts array open. PostJson puts each post on its own line, four spaces
    // in, and PostsJsonTail closes the array and the root.
    return "{\n  \"format\": \"velk-posts result\",\n  \"version\": 1,\n  \"request\": " +
           Nested(req, 2) + ",\n  \"files\": " + Nested(files, 2) + ",\n  \"posts\": [";
}

std::string PostJson(const TPostsRequest& request, const engine::TListedPost& post, bool first,
                     const std::vector<TPostLine>* text) {
    const engine::MesRecord& p = *post.Post;
    Json j;
    j["file"] = post.File;
    j["line"] = post.Place.Line;
    j.update(PostJsonOf(p));
    // Answers points into the same file as the post, so it repeats the post's file index.
    if (post.Answers) {
        Json answers;
        answers["file"] = post.File;
        answers["number"] = post.Answers->Number;
        answers["line"] = post.Answers->Line;
        j["answers"] = std::move(answers);
    } else {
        j["answers"] = nullptr;
    }
    // Matches is read only when a grep was asked for; the key appears only then.
    if (request.HasGrep) {
        Json matches = Json::array();
        for (const engine::TMatchLine& m : *post.Matches) matches.push_back(m.Line);
        j["matches"] = std::move(matches);
    }
    // The listing's JSON text always uses LF line ends, whatever the logs used.
    if (text != nullptr) j["text"] = LogText(PostText(*text, "\n"));
    return (first ? "\n    " : ",\n    ") + Nested(j, 4);
}

std::string PostsJsonTail(bool any) {
    // After some post the closing bracket needs its own indented line. With none, "[" is followed
    // directly by "]", giving "posts": [].
    return any ? "\n  ]\n}\n" : "]\n}\n";
}

std::string PostsCsvHead(const TPostsRequest& request, TCsvEncoding encoding) {
    std::string header;
    const auto add = [&header](std::string_view column) {
        if (!header.empty()) header += ',';
        header += CsvField(column);
    };
    for (std::string_view column : text::kPostColumns) add(column);
    if (request.HasGrep) add(text::kMatchesColumn);
    if (request.Full) add(text::kTextColumn);
    // UTF-8 gets the byte order mark before the header. Otherwise the header itself is converted
    // to CP932, like the rows.
    return (encoding == TCsvEncoding::Utf8Bom ? "\xEF\xBB\xBF" + header
                                              : sjis::Utf8ToCp932(header)) +
           "\r\n";
}

std::string PostCsvRow(const TPostsRequest& request, const engine::TListedPost& post,
                       std::string_view label, TCsvEncoding encoding,
                       const std::vector<TPostLine>* text) {
    const bool utf8 = encoding == TCsvEncoding::Utf8Bom;
    const engine::MesRecord& p = *post.Post;
    // Texts from the logs as they are in CP932, converted for UTF-8.
    const auto logText = [utf8](std::string_view cp932) { return CsvLogTextField(cp932, utf8); };
    std::string name(label);
    if (!utf8) {
        // A log's name in the logs' own encoding where it has one; else '?' for what has none.
        try {
            name = sjis::Utf8ToCp932(label);
        } catch (const sjis::EConvertError&) {
            for (char& c : name)
                if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
    }
    std::string out = CsvTextField(name, label) + ',';
    out += std::to_string(post.Place.Line) + ',' + std::to_string(p.Number) + ',' +
           std::to_string(p.RoomNo) + ',' + Minute(p.Posted) + ',';
    out += logText(p.ID) + ',' + logText(p.Handle) + ',' + logText(p.Title) + ',';
    out += std::to_string(p.PureChars) + ',' + std::to_string(p.QuotedChars) + ',' +
           std::to_string(p.TotalChars) + ',';
    // Two columns, the answered post's number and line. With no answer, the single comma leaves
    // both fields empty.
    if (post.Answers)
        out += std::to_string(post.Answers->Number) + ',' + std::to_string(post.Answers->Line);
    else
        out += ',';
    if (request.HasGrep) {
        std::string lines;
        for (const engine::TMatchLine& m : *post.Matches) {
            if (!lines.empty()) lines += ' ';
            lines += std::to_string(m.Line);
        }
        out += ',' + lines;
    }
    // Inside the CSV the text's lines end in CR LF, the same line end as the rows.
    if (text != nullptr) out += ',' + logText(PostText(*text, "\r\n"));
    return out + "\r\n";
}

}  // namespace exports
