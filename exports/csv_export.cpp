/*
 * Turns a run's members into CSV rows. CsvExport writes the header from the member column names,
 * then one row per member, and every text field goes through CsvLogTextField. That function
 * converts the log's CP932 bytes to UTF-8 for the test, lets CsvTextField put an apostrophe in
 * front when that shown text looks like a formula, and ends with CsvField's quoting. Each number
 * is written with a comma after it by a small lambda, and the last field ends the row with CR LF
 * instead.
 */
#include "exports/csv_export.h"

#include "exports/export_text.h"
#include "exports/texts.h"
#include "sjis/convert.h"

namespace exports {
namespace {

// Whether a spreadsheet would take a text for a formula: = + - @ at its head, in ASCII or full
// width (which some programs fold to ASCII), also after blanks, or a TAB or CR at its head.
bool LooksLikeFormula(std::string_view utf8) {
    // A TAB or CR counts only as the very first byte, before any blank is skipped.
    if (!utf8.empty() && (utf8[0] == '\t' || utf8[0] == '\r')) return true;
    size_t at = 0;
    for (;;) {
        if (utf8.substr(at, 1) == " ")
            at += 1;
        else if (utf8.substr(at, 3) == "\u3000")
            at += 3;
        else
            break;
    }
    const std::string_view rest = utf8.substr(at);
    if (!rest.empty() && (rest[0] == '=' || rest[0] == '+' || rest[0] == '-' || rest[0] == '@'))
        return true;
    // Each full-width sign is three bytes in UTF-8, so the prefix is compared at the sign's own
    // length.
    for (std::string_view head : {"\uFF1D", "\uFF0B", "\uFF0D", "\uFF20"})  // ＝ ＋ － ＠
        if (rest.substr(0, head.size()) == head) return true;
    return false;
}

}  // namespace

std::string CsvTextField(std::string_view text, std::string_view shown) {
    std::string field(text);
    // The test reads shown and not text, because in the CP932 case text's bytes are not UTF-8; the
    // apostrophe is the same single byte in both encodings.
    if (LooksLikeFormula(shown)) field.insert(0, 1, '\'');
    return CsvField(field);
}

std::string CsvLogTextField(std::string_view cp932, bool utf8) {
    const std::string shown = LogText(cp932);
    // The apostrophe is decided from the UTF-8 form in both encodings, so the UTF-8 and CP932
    // files guard the same handles; only the bytes written differ.
    return CsvTextField(utf8 ? std::string_view(shown) : cp932, shown);
}

std::string CsvField(std::string_view text) {
    // A field needing no quotes is returned as it is; otherwise a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvExport(const engine::TTallyResult& result, TCsvEncoding encoding) {
    const bool utf8 = encoding == TCsvEncoding::Utf8Bom;
    std::string header;
    for (std::string_view column : text::kMemberColumns) {
        if (!header.empty()) header += ',';
        header += CsvField(column);
    }
    // The column names are UTF-8, so the CP932 header is converted; the byte order mark is put
    // only in front of the UTF-8 header.
    std::string out = utf8 ? "\xEF\xBB\xBF" + header : sjis::Utf8ToCp932(header);
    out += "\r\n";
    // result.Times is read at the same index as Members, so it must hold an entry for each member.
    for (size_t i = 0; i < result.Members.size(); ++i) {
        const engine::RankRecord& m = result.Members[i];
        const engine::TMemberTimes& t = result.Times[i];
        auto number = [&out](int64_t v) {
            out += std::to_string(v);
            out += ',';
        };
        number(m.CharRank);
        number(m.MesRank);
        number(m.AveRank);
        out += CsvLogTextField(m.ID, utf8) + ',';
        out += CsvLogTextField(m.Handle, utf8) + ',';
        number(m.TotalChars - m.QuotedChars);
        number(m.QuotedChars);
        number(m.TotalChars);
        number(m.Posts);
        // The cast drops the fraction, as the report shows the average.
        number(static_cast<int64_t>(m.Average));
        out += RatioNumber(m.QuotedChars, m.TotalChars) + ',';
        out += IsoDate(DayOf(t.First.Posted)) + ',';
        out += IsoDate(DayOf(t.Last.Posted));
        out += "\r\n";
    }
    return out;
}

}  // namespace exports
