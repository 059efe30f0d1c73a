/*
 * Covers what the tally and posts tools do around a run. It turns Shift-JIS message formats into
 * UTF-8 file errors and maps the option's input encoding onto the engine's. AnswerBeforeRun gives
 * an exit status when the run must not go on: 0 for --version, 2 for no LOG or an -o file that is
 * one of the logs; it gives nullopt when the run may go on. PrintReading reports how each log was
 * read. The Terminal functions shape UTF-8 for a terminal. The functions share no state.
 */
#include "cli/tool_edges.h"

#include <sys/stat.h>

#include <cstdio>

#include "cli/common_text.h"
#include "engine/texts.h"
#include "sjis/convert.h"

namespace cli {

void PrintFileError(const std::string& cp932Format, const std::string& path) {
    // Only the two pieces around the first '%s' are converted, so path is put in as given and
    // never passes through the Shift-JIS conversion.
    const size_t at = cp932Format.find("%s");
    PrintMessage(sjis::Cp932ToUtf8(cp932Format.substr(0, at)) + path +
                 sjis::Cp932ToUtf8(cp932Format.substr(at + 2)));
}

engine::TInputEncoding InputEncodingOf(RunOptions::InputEncoding encoding) {
    switch (encoding) {
        case RunOptions::InputEncoding::Sjis:
            return engine::TInputEncoding::Cp932;
        case RunOptions::InputEncoding::Utf8:
            return engine::TInputEncoding::Utf8;
        case RunOptions::InputEncoding::EucJp:
            return engine::TInputEncoding::EucJp;
        // Auto leaves the switch to the single return after it.
        case RunOptions::InputEncoding::Auto:
            break;
    }
    return engine::TInputEncoding::Auto;
}

namespace {

// The log that is the very file output names ("standard input" for the entry stdinLog), or
// empty.
std::string LogThatIsOutput(const std::string& output, const std::vector<std::string>& logs,
                            int stdinLog) {
    // Files are compared by device and inode, so another name for the same file is caught. An -o
    // file that does not exist yet cannot be a log, and gives empty.
    struct stat out;
    if (output.empty() || stat(output.c_str(), &out) != 0) return {};
    for (size_t i = 0; i < logs.size(); ++i) {
        const bool isStdin = static_cast<int>(i) == stdinLog;
        struct stat log;
        // For the '-' entry the file behind descriptor 0 is checked, so '-o F' with F as standard
        // input is caught too. A log that stat cannot read is passed over.
        const bool known = isStdin ? fstat(0, &log) == 0 : stat(logs[i].c_str(), &log) == 0;
        if (known && log.st_dev == out.st_dev && log.st_ino == out.st_ino)
            return isStdin ? "standard input" : logs[i];
    }
    return {};
}

}  // namespace

std::optional<int> AnswerBeforeRun(const RunOptions& opt, const char* tool, const char* usage) {
    // --version is answered before anything else, even when no LOG is given.
    if (opt.version) {
        std::printf("%s %s\n", tool, VELK_VERSION);
        return 0;
    }
    // No LOG gives status 2 with the engine's own message, and no usage text.
    if (opt.logs.empty()) {
        PrintError(engine::text::NothingChecked());
        return 2;
    }
    // Status 2 with the usage: '-o a.log a.log' reports '-o a.log is the log a.log itself'.
    if (const std::string log = LogThatIsOutput(opt.output, opt.logs, opt.stdinLog); !log.empty()) {
        PrintUsageError(tool, "-o " + opt.output + " is the log " + log + " itself", usage);
        return 2;
    }
    return std::nullopt;
}

void PrintReading(const char* tool, const std::string& log, const engine::TLogReading& r,
                  bool verbose) {
    const char* name = engine::EncodingName(r.Encoding);
    const std::string prefix = std::string(tool) + ": " + log + ": ";
    if (verbose)
        PrintMessage(prefix + "read as " + name + (r.Bom ? " (byte order mark)" : "") +
                     (r.Given ? " (as given)" : ""));
    const auto say = [&](int64_t count, int64_t line, const std::string& one,
                         const std::string& many) {
        if (count == 0) return;
        PrintMessage(prefix + std::to_string(count) + " " + (count == 1 ? one : many) +
                     ", shown as 〓 (the first on line " + std::to_string(line) + ")");
    };
    say(r.NoFormChars, r.FirstNoFormLine, "character without a Shift-JIS form",
        "characters without a Shift-JIS form");
    say(r.InvalidSequences, r.FirstInvalidLine, std::string("invalid ") + name + " sequence",
        std::string("invalid ") + name + " sequences");
}

std::string TerminalText(std::string_view utf8) {
    return VisibleUtf8(utf8, true);
}

std::string TerminalCsv(std::string_view csv) {
    std::string out;
    out.reserve(csv.size());
    size_t from = 0;
    // Each CR LF row end is kept as it is, and only the text between row ends goes through
    // VisibleUtf8. A last row without CR LF gets none added.
    while (from < csv.size()) {
        size_t end = csv.find("\r\n", from);
        if (end == std::string_view::npos) end = csv.size();
        out += VisibleUtf8(csv.substr(from, end - from));
        if (end < csv.size()) out += "\r\n";
        from = end + 2;
    }
    return out;
}

size_t TerminalWidth(std::string_view utf8) {
    size_t width = 0;
    // Counts terminal columns: each code point takes 1, or 2 inside the listed wide ranges, so
    // 'aあ' gives 1 + 2 = 3.
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0xFFFD;
        const size_t n = sjis::DecodeUtf8(utf8, i, cp);
        // A decode result of 0 steps a single byte, so the loop always moves on.
        i += n == 0 ? 1 : n;
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

}  // namespace cli
