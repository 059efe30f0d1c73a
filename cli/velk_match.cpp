// velk-match: tries a quote pattern on lines of standard input; see kMatchUsage.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/common_text.h"
#include "cli/line_text.h"
#include "cli/match_options.h"
#include "regex/awkstr.h"
#include "sjis/convert.h"

namespace {

// Splits stdin at LF and hands each line to fn as it is kept (cli::TLineText); a final LF adds no
// empty line. fn gets the line's status and its number, and returns whether to go on.
template <class Fn>
void ForEachLine(FILE* in, bool hex, Fn fn) {
    // With hex set, each line is taken as a hex string rather than as text; the same TLineText is
    // reused for every line and cleared after each one.
    cli::TLineText line(hex);
    // Once a piece of a line fails, later pieces of that line and its End are skipped, so the
    // first failure is the one reported.
    cli::TLineText::TStatus status = cli::TLineText::TStatus::Ok;
    long lineNo = 1;
    // A line longer than the buffer arrives in several reads and is added piece by piece.
    char buf[1 << 16];
    size_t n;
    bool pending = false;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                if (status == cli::TLineText::TStatus::Ok)
                    status = line.Add(std::string_view(buf + start, i - start));
                if (status == cli::TLineText::TStatus::Ok) status = line.End();
                // A false answer stops reading at once; the rest of the input is left unread.
                if (!fn(line, status, lineNo)) return;
                line.Clear();
                status = cli::TLineText::TStatus::Ok;
                ++lineNo;
                start = i + 1;
                pending = false;
            }
        }
        if (start < n) {
            // A bad line is still read to its end before it is told, as a whole line was.
            if (status == cli::TLineText::TStatus::Ok)
                status = line.Add(std::string_view(buf + start, n - start));
            pending = true;
        }
    }
    // The last line had no LF; what fn answers no longer matters because nothing follows it.
    if (pending) {
        if (status == cli::TLineText::TStatus::Ok) status = line.End();
        fn(line, status, lineNo);
    }
}

}  // namespace

int main(int argc, char** argv) {
    cli::MatchOptions opt;
    // When reading the command line already settles the run (a usage error, for example), that
    // status is the exit status.
    if (const std::optional<int> status = cli::ReadCommandLine(argc, argv, cli::ParseMatchOptions,
                                                               opt, "velk-match", cli::kMatchUsage))
        return *status;

    std::string pattern;
    // A hex pattern is taken as the bytes it spells; otherwise the UTF-8 argument is turned into
    // CP932. Either failure is a usage-style error with status 2, unlike a bad input line, which
    // gives 1.
    if (opt.hex) {
        if (!cli::ParseHex(opt.pattern, pattern)) {
            std::fprintf(stderr, "velk-match: PATTERN is not a hex string\n");
            return 2;
        }
    } else {
        try {
            pattern = sjis::Utf8ToCp932(opt.pattern);
        } catch (const sjis::EConvertError& e) {
            cli::PrintMessage("velk-match: PATTERN: " + sjis::Cp932ToUtf8(e.Message()));
            return 2;
        }
    }

    TAWKStr awk;
    awk.SetLineSeparator(opt.lf ? mcls_LF : mcls_CRLF);
    // Both settings sit inside the try, so an ERegExpParser from either call ends the run with its
    // message and the error's position.
    try {
        awk.SetUseFuzzyCharDic(opt.fuzzy);
        awk.SetRegExp(pattern);
    } catch (const ERegExpParser& e) {
        cli::PrintMessage(sjis::Cp932ToUtf8(e.Message()) + " (position " +
                          std::to_string(e.ErrorPos) + ")");
        return 2;
    }

    // Stays 0 unless a line could not be read; that line ends the run with 1, and the results
    // printed before it remain.
    int status = 0;
    ForEachLine(
        stdin, opt.hex, [&](const cli::TLineText& line, cli::TLineText::TStatus read, long lineNo) {
            switch (read) {
                case cli::TLineText::TStatus::Ok:
                    break;
                case cli::TLineText::TStatus::BadHex:
                    std::fprintf(stderr, "velk-match: line %ld is not a hex string\n", lineNo);
                    status = 1;
                    return false;
                case cli::TLineText::TStatus::BadText:
                    cli::PrintMessage("velk-match: line " + std::to_string(lineNo) + ": " +
                                      sjis::Cp932ToUtf8(line.Message()));
                    status = 1;
                    return false;
            }
            int32_t start, length;
            awk.Match(line.Text(), start, length);
            // One "start length" line is printed for each input line, in input order.
            std::printf("%d %d\n", start, length);
            return true;
        });
    // Buffered writes fail only when they are flushed, so this check is what catches a full or
    // closed standard output.
    if (std::fflush(stdout) != 0) {
        std::perror("velk-match: stdout");
        return 1;
    }
    return status;
}
