// velk-tally: the tally run from the command line; see kTallyUsage.
#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/common_text.h"
#include "cli/tally_options.h"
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

namespace {

// A file message with the path as given: file names here are UTF-8 (or raw bytes), not CP932,
// so only the message's own text is converted.
void PrintFileError(const std::string& cp932Format, const std::string& path) {
    const size_t at = cp932Format.find("%s");
    std::fprintf(stderr, "%s%s%s\n", sjis::Cp932ToUtf8(cp932Format.substr(0, at)).c_str(),
                 path.c_str(), sjis::Cp932ToUtf8(cp932Format.substr(at + 2)).c_str());
}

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

// The log that is the very file -o names ("standard input" for "-"), or empty: the report
// would replace the log it was made from.
std::string LogThatIsOutput(const cli::TallyOptions& opt) {
    struct stat out;
    if (opt.output.empty() || stat(opt.output.c_str(), &out) != 0) return {};
    for (size_t i = 0; i < opt.logs.size(); ++i) {
        const bool isStdin = static_cast<int>(i) == opt.stdinLog;
        struct stat log;
        const bool known = isStdin ? fstat(0, &log) == 0 : stat(opt.logs[i].c_str(), &log) == 0;
        if (known && log.st_dev == out.st_dev && log.st_ino == out.st_ino)
            return isStdin ? "standard input" : opt.logs[i];
    }
    return {};
}

engine::TInputEncoding InputEncoding(cli::TallyOptions::InputEncoding encoding) {
    switch (encoding) {
        case cli::TallyOptions::InputEncoding::Sjis:
            return engine::TInputEncoding::Cp932;
        case cli::TallyOptions::InputEncoding::Utf8:
            return engine::TInputEncoding::Utf8;
        case cli::TallyOptions::InputEncoding::EucJp:
            return engine::TInputEncoding::EucJp;
        case cli::TallyOptions::InputEncoding::Auto:
            break;
    }
    return engine::TInputEncoding::Auto;
}

// How each log was read, on standard error: always what became 〓, with --verbose the encoding.
void PrintReadings(const std::vector<std::string>& logs,
                   const std::vector<engine::TLogReading>& reads, bool verbose) {
    for (size_t i = 0; i < reads.size() && i < logs.size(); ++i) {
        const engine::TLogReading& r = reads[i];
        const char* name = engine::EncodingName(r.Encoding);
        if (verbose)
            std::fprintf(stderr, "velk-tally: %s: read as %s%s%s\n", logs[i].c_str(), name,
                         r.Bom ? " (byte order mark)" : "", r.Given ? " (as given)" : "");
        auto say = [&](int64_t count, int64_t line, const std::string& one,
                       const std::string& many) {
            if (count == 0) return;
            std::fprintf(stderr, "velk-tally: %s: %lld %s, shown as 〓 (the first on line %lld)\n",
                         logs[i].c_str(), static_cast<long long>(count),
                         (count == 1 ? one : many).c_str(), static_cast<long long>(line));
        };
        say(r.NoFormChars, r.FirstNoFormLine, "character without a Shift-JIS form",
            "characters without a Shift-JIS form");
        say(r.InvalidSequences, r.FirstInvalidLine, std::string("invalid ") + name + " sequence",
            std::string("invalid ") + name + " sequences");
    }
}

}  // namespace

int main(int argc, char** argv) {
    cli::TallyOptions opt;
    std::string error;
    switch (cli::ParseTallyOptions(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        case cli::ParseResult::Help:
            std::fputs(cli::kTallyUsage, stdout);
            return 0;
        case cli::ParseResult::UsageError:
            std::fprintf(stderr, "velk-tally: %s\n\n%s", error.c_str(), cli::kTallyUsage);
            return 2;
        case cli::ParseResult::Ok:
            break;
    }
    if (opt.version) {
        std::puts("velk-tally " VELK_VERSION);
        return 0;
    }
    if (opt.logs.empty()) {
        cli::PrintError(engine::text::NothingChecked());
        return 2;
    }
    if (const std::string log = LogThatIsOutput(opt); !log.empty()) {
        std::fprintf(stderr, "velk-tally: -o %s is the log %s itself\n\n%s", opt.output.c_str(),
                     log.c_str(), cli::kTallyUsage);
        return 2;
    }

    engine::TallyRequest request;
    request.CheckedFiles = opt.logs;
    request.StdinEntry = opt.stdinLog;
    request.InputEncoding = InputEncoding(opt.inputEncoding);
    request.TallyKind = opt.by == cli::TallyOptions::By::Chars ? engine::ByChars : engine::ByPosts;
    // Only JSON and HTML show each member's threads.
    request.Threads = opt.format == cli::TallyOptions::Format::Json ||
                      opt.format == cli::TallyOptions::Format::Html;
    std::string pattern;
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
        std::fputs("velk-tally: ", stderr);
        cli::PrintError(e.Message());
        return 2;
    }

    TAWKStr awk;
    try {
        awk.SetRegExp(pattern);
    } catch (const ERegExpParser& e) {
        std::fprintf(stderr, "%s (position %u)\n", sjis::Cp932ToUtf8(e.Message()).c_str(),
                     static_cast<unsigned>(e.ErrorPos));
        return 1;
    }
    const engine::TAWKStrQuoteMatcher matcher(awk);
    request.QuoteMatcher = &matcher;

    engine::TTallyResult result;
    try {
        result = engine::MakeTallyResult(request);
    } catch (const engine::EFileError& e) {
        PrintFileError(e.Format, e.Path);
        return 1;
    } catch (const EVelkError& e) {
        cli::PrintError(e.Message());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("velk-tally: out of memory\n", stderr);
        return 1;
    }

    PrintReadings(opt.logs, result.Reads, opt.verbose);
    result.QuotePattern = pattern;
    const exports::TExportFormat format = ExportFormat(opt.format);
    const exports::TCsvEncoding csvEncoding = opt.encoding == cli::TallyOptions::Encoding::Sjis
                                                  ? exports::TCsvEncoding::Cp932
                                                  : exports::TCsvEncoding::Utf8Bom;
    // Through a new file beside it, as the window saves: a failed write leaves the old file.
    files::Blocker blocker;
    if (!opt.output.empty() &&
        !files::WriteFileReplacing(opt.output, exports::ExportBytes(result, format, csvEncoding),
                                   &blocker)) {
        PrintFileError(engine::text::CannotCreate(), opt.output);
        const std::string detail = files::BlockerFormat(blocker);
        if (!detail.empty()) PrintFileError(detail, blocker.Path);
        return 1;
    }

    // Standard output carries the chosen format, or the report when -o took the format.
    std::string out;
    if (format != exports::TExportFormat::Text && opt.output.empty()) {
        out = exports::ExportBytes(result, format, csvEncoding);
    } else {
        engine::WriteReport(result, [&](const std::string& line) {
            if (opt.encoding == cli::TallyOptions::Encoding::Sjis) {
                out += line;
                out += "\r\n";
            } else {
                out += sjis::Cp932ToUtf8(line);
                out += '\n';
            }
        });
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::perror("velk-tally: stdout");
        return 1;
    }
    return 0;
}
