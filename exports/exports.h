// One run's result as the bytes of a file, in each of the formats a user can save.
#pragma once

#include <string>
#include <string_view>

#include "engine/tally_result.h"
#include "exports/csv_export.h"
#include "exports/html_export.h"
#include "words/words_result.h"

namespace exports {

enum class TExportFormat { Text, Csv, Json, Html };

// Text: the report as the window saves it (CP932, trailing blanks removed, CR LF, a closing
// empty line). CSV in the encoding given; JSON and HTML are UTF-8 whatever it says. logPaths
// is the HTML's alone. words, the same run's word count when it was made, goes into JSON and
// HTML, and makes the CSV the word table (words_export.h); the text report never shows it.
std::string ExportBytes(const engine::TTallyResult& result, TExportFormat format,
                        TCsvEncoding csvEncoding = TCsvEncoding::Utf8Bom,
                        TLogPaths logPaths = TLogPaths::Names,
                        const words::TWordsResult* words = nullptr);

// The usual file-name suffix of a format: ".txt", ".csv", ".json", ".html".
std::string_view FormatSuffix(TExportFormat format);

}  // namespace exports
