#include "exports/csv_export.h"

#include "exports/export_text.h"
#include "exports/texts.h"
#include "sjis/convert.h"

namespace exports {
namespace {

// A text field: guarded against formulas, then quoted as needed.
std::string TextField(std::string_view text) {
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r')) {
        return CsvField("'" + std::string(text));
    }
    return CsvField(text);
}

}  // namespace

std::string CsvField(std::string_view text) {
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
    std::string out = utf8 ? "\xEF\xBB\xBF" + header : sjis::Utf8ToCp932(header);
    out += "\r\n";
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
        out += TextField(utf8 ? LogText(m.ID) : m.ID) + ',';
        out += TextField(utf8 ? LogText(m.Handle) : m.Handle) + ',';
        number(m.TotalChars - m.QuotedChars);
        number(m.QuotedChars);
        number(m.TotalChars);
        number(m.Posts);
        number(static_cast<int64_t>(m.Average));
        out += RatioNumber(m.QuotedChars, m.TotalChars) + ',';
        out += IsoDate(DayOf(t.First.Posted)) + ',';
        out += IsoDate(DayOf(t.Last.Posted));
        out += "\r\n";
    }
    return out;
}

std::string CsvTextField(std::string_view text) {
    return TextField(text);
}

}  // namespace exports
