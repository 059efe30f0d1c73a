/*
 * Hands a result to the writer of the chosen format. Text leaves the switch, and so does any value
 * not listed there, to reach the code below, which collects the engine's report lines and wraps
 * them as the saved report.
 */
#include "exports/exports.h"

#include <vector>

#include "engine/report.h"
#include "engine/saved_report.h"
#include "exports/html_export.h"
#include "exports/json_export.h"
#include "exports/words_export.h"

namespace exports {

std::string ExportBytes(const engine::TTallyResult& result, TExportFormat format,
                        TCsvEncoding csvEncoding, TLogPaths logPaths,
                        const words::TWordsResult* words) {
    switch (format) {
        case TExportFormat::Csv:
            // The words CSV replaces the member CSV only when a word count was passed and it
            // counted.
            if (words != nullptr && words->Counted) return WordsCsv(*words, csvEncoding);
            return CsvExport(result, csvEncoding);
        case TExportFormat::Json:
            return JsonExport(result, words);
        case TExportFormat::Html:
            return HtmlExport(result, logPaths, words);
        case TExportFormat::Text:
            break;
    }
    std::vector<std::string> lines;
    // The lines are collected in the order the engine writes them, and SavedReport then turns the
    // whole list into the file's bytes.
    engine::WriteReport(result, [&lines](const std::string& line) { lines.push_back(line); });
    return engine::SavedReport(lines);
}

std::string_view FormatSuffix(TExportFormat format) {
    switch (format) {
        case TExportFormat::Csv:
            return ".csv";
        case TExportFormat::Json:
            return ".json";
        case TExportFormat::Html:
            return ".html";
        case TExportFormat::Text:
            break;
    }
    // Text, and any value not matched above, gets ".txt".
    return ".txt";
}

}  // namespace exports
