// The members as CSV (RFC 4180): a header row, then one row per member in report order with the
// three ranks, ID, handle, own, quoted and total characters, posts, the average as the report
// shows it (cut to an integer), the quote ratio as the report rounds it, and the dates of the
// first and the last counted post (yyyy-mm-dd). Rows end in CR LF.
//
// Spreadsheet programs take a cell that begins with = + - @ (or a TAB or CR) as a formula, some
// also the full-width ＝ ＋ － ＠ and any of these after leading blanks, and a handle is anyone's
// text: such a text field is written with a leading apostrophe, which those programs read as
// "text follows", so a handle never runs as a formula.
#pragma once

#include <string>

#include "engine/tally_result.h"

namespace exports {

enum class TCsvEncoding {
    Utf8Bom,  // UTF-8 after a byte order mark, which Japanese spreadsheet programs need
    Cp932,    // the logs' own bytes, no mark
};

std::string CsvExport(const engine::TTallyResult& result, TCsvEncoding encoding);

// A text field of every CSV of the exports, so that all guard alike: text (in the CSV's
// encoding) guarded against formulas by what it shows (shown, UTF-8), then as CsvField.
std::string CsvTextField(std::string_view text, std::string_view shown);
// A text from a log (CP932) in the CSV's encoding (UTF-8 when utf8), as CsvTextField writes it.
std::string CsvLogTextField(std::string_view cp932, bool utf8);

// One field as RFC 4180 writes it: in double quotes (doubled inside) when it holds a comma, a
// double quote, CR or LF. Works on UTF-8 and on CP932 alike (no trail byte is one of those).
std::string CsvField(std::string_view text);

}  // namespace exports
