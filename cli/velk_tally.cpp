// velk-tally: the tally run from the command line; see kTallyUsage.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/common_text.h"
#include "cli/tally_options.h"
#include "cli/tool_edges.h"
#include "engine/awk_quote_matcher.h"
#include "engine/errors.h"
#include "engine/tally_run.h"
#include "engine/texts.h"
#include "exports/exports.h"
#include "files/refusal.h"
#include "files/replace_file.h"
#include "regex/awkstr.h"
#include "regex/scanner.h"
#include "sjis/convert.h"
#include "sjis/sjis.h"
#include "words/words_run.h"

namespace {

// Text, and any value not listed in the switch, maps to the plain text format.
exports::TExportFormat ExportFormat(cli::TallyOptions::Format format) {
    switch (format) {
        case cli::TallyOptions::Format::Csv:
            return exports::TExportFormat::Csv;
        case cli::TallyOptions::Format::Json:
            return exports::TExportFormat::Json;
        case cli::TallyOptions::Format::Html:
            return exports::TExportFormat::Html;
        case cli::TallyOptions::Format::Text:
            break;
    }
    return exports::TExportFormat::Text;
}

}  // namespace

int main(int argc, char** argv) {
    cli::TallyOptions opt;
    if (const std::optional<int> status = cli::ReadCommandLine(argc, argv, cli::ParseTallyOptions,
                                                               opt, "velk-tally", cli::kTallyUsage))
        return *status;
    // Handles --version, a missing LOG, and an -o that names one of the logs, before any log is
    // read.
    if (const std::optional<int> status = cli::AnswerBeforeRun(opt, "velk-tally", cli::kTallyUsage))
        return *status;

    engine::TallyRequest request;
    request.CheckedFiles = opt.logs;
    request.StdinEntry = opt.stdinLog;
    request.InputEncoding = cli::InputEncodingOf(opt.inputEncoding);
    // Any choice other than Chars tallies by posts.
    request.TallyKind = opt.by == cli::TallyOptions::By::Chars ? engine::ByChars : engine::ByPosts;
    // Only JSON and HTML show each member's threads.
    request.Threads = opt.format == cli::TallyOptions::Format::Json ||
                      opt.format == cli::TallyOptions::Format::Html;
    std::string pattern;
    // The pattern and the period bounds become CP932; text that cannot be converted ends the run
    // with status 2.
    try {
        pattern = sjis::Utf8ToCp932(opt.quote);
        if (opt.period == cli::TallyOptions::Period::Dates) {
            request.PeriodMode = engine::PeriodDate;
            request.DateFrom = sjis::Utf8ToCp932(opt.from);
            request.DateTo = sjis::Utf8ToCp932(opt.to);
        } else if (opt.period == cli::TallyOptions::Period::Numbers) {
            request.PeriodMode = engine::PeriodNumber;
            request.NumberFrom = sjis::Utf8ToCp932(opt.from);
            request.NumberTo = sjis::Utf8ToCp932(opt.to);
        }
    } catch (const sjis::EConvertError& e) {
        cli::PrintMessage("velk-tally: " + sjis::Cp932ToUtf8(e.Message()));
        return 2;
    }

    TAWKStr awk;
    try {
        // A pattern that does not compile ends the run with status 1, with the message in UTF-8
        // and the error's position.
        awk.SetRegExp(pattern);
    } catch (const ERegExpParser& e) {
        cli::PrintMessage(sjis::Cp932ToUtf8(e.Message()) + " (position " +
                          std::to_string(e.ErrorPos) + ")");
        return 1;
    }
    // request holds a pointer to matcher, which refers to awk, so both must live until the run is
    // over.
    const engine::TAWKStrQuoteMatcher matcher(awk);
    request.QuoteMatcher = &matcher;

    engine::TTallyResult result;
    // The word count and the art posts, only when asked for: otherwise the run is the tally alone.
    const bool wordRun = opt.words || opt.excludeArt;
    words::TWordsResult wordsResult;
    try {
        if (wordRun) {
            words::TWordsOptions wordsOptions;
            wordsOptions.Words = opt.words;
            wordsOptions.ExcludeArt = opt.excludeArt;
            // A single run over the logs gives both the tally and the word result.
            words::TWordsRun run = words::MakeWordsRun(request, wordsOptions);
            result = std::move(run.Tally);
            wordsResult = std::move(run.Words);
        } else {
            result = engine::MakeTallyResult(request);
        }
    } catch (const engine::TPathInMessage& e) {
        // A file message is printed with the path put in place of its "%s".
        cli::PrintFileError(e.Format, e.Path);
        return 1;
    } catch (const EVelkError& e) {
        cli::PrintError(e.Message());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("velk-tally: out of memory\n", stderr);
        return 1;
    }

    // Readings pair with logs by index, and the loop stops at the shorter of the two lists.
    for (size_t i = 0; i < result.Reads.size() && i < opt.logs.size(); ++i)
        cli::PrintReading("velk-tally", opt.logs[i], result.Reads[i], opt.verbose);
    for (const words::TNote& note : wordsResult.Notes)
        cli::PrintFileError("velk-tally: " + note.Format, note.Path);
    // Null tells the exports there is no word result.
    const words::TWordsResult* shownWords = wordRun ? &wordsResult : nullptr;
    // Set after the run so that exports show the pattern as given, in CP932.
    result.QuotePattern = pattern;
    const exports::TExportFormat format = ExportFormat(opt.format);
    const exports::TCsvEncoding csvEncoding = opt.encoding == cli::TallyOptions::Encoding::Sjis
                                                  ? exports::TCsvEncoding::Cp932
                                                  : exports::TCsvEncoding::Utf8Bom;
    const exports::TLogPaths logPaths =
        opt.fullPaths ? exports::TLogPaths::Full : exports::TLogPaths::Names;
    // Through a new file beside it, as the window saves: a failed write leaves the old file.
    files::Blocker blocker;
    // The export is built here only when -o is given. Example: --format csv -o out.csv puts the
    // CSV in out.csv and the text report on standard output.
    if (!opt.output.empty() &&
        !files::WriteFileReplacing(
            opt.output, exports::ExportBytes(result, format, csvEncoding, logPaths, shownWords),
            &blocker)) {
        cli::PrintFileError(engine::text::CannotCreate(), opt.output);
        const std::string detail = files::BlockerFormat(blocker);
        if (!detail.empty()) cli::PrintFileError(detail, blocker.Path);
        return 1;
    }

    // Standard output carries the chosen format, or the report when -o took the format. On a
    // terminal, the UTF-8 text (the report, CSV) shows a log's control bytes as `?`; piped or
    // saved it keeps them, and the raw Shift-JIS forms keep them everywhere.
    const bool utf8 = opt.encoding != cli::TallyOptions::Encoding::Sjis;
    // Only UTF-8 output to a terminal is made visible; Shift-JIS output is never changed.
    const bool terminal = utf8 && ::isatty(STDOUT_FILENO) == 1;
    std::string out;
    if (format != exports::TExportFormat::Text && opt.output.empty()) {
        out = exports::ExportBytes(result, format, csvEncoding, logPaths, shownWords);
        // Only CSV is filtered for the terminal; JSON and HTML go out as built.
        if (terminal && format == exports::TExportFormat::Csv) out = cli::TerminalCsv(out);
    } else {
        engine::WriteReport(result, [&](const std::string& line) {
            // Each report line is CP932: Shift-JIS output keeps it with CR LF, while UTF-8 output
            // converts it and ends it with LF.
            if (!utf8) {
                out += line;
                out += "\r\n";
            } else {
                out += terminal ? sjis::Visible(sjis::Cp932ToUtf8(line)) : sjis::Cp932ToUtf8(line);
                out += '\n';
            }
        });
    }
    // A short write or a failed flush gives status 1 after the report has been built in full.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::perror("velk-tally: stdout");
        return 1;
    }
    return 0;
}
