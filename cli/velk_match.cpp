// velk-match: tries a quote pattern on lines of standard input; see kMatchUsage.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common_text.h"
#include "cli/match_options.h"
#include "regex/awkstr.h"
#include "sjis/convert.h"

namespace {

// Splits stdin at LF and hands each line to fn; a final LF adds no empty line.
template <class Fn>
void ForEachLine(FILE* in, Fn fn) {
    std::string line;
    char buf[1 << 16];
    size_t n;
    bool pending = false;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                line.append(buf + start, i - start);
                if (!fn(line)) return;
                line.clear();
                start = i + 1;
                pending = false;
            }
        }
        if (start < n) {
            line.append(buf + start, n - start);
            pending = true;
        }
    }
    if (pending) fn(line);
}

}  // namespace

int main(int argc, char** argv) {
    cli::MatchOptions opt;
    std::string error;
    switch (cli::ParseMatchOptions(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        case cli::ParseResult::Help:
            std::fputs(cli::kMatchUsage, stdout);
            return 0;
        case cli::ParseResult::UsageError:
            cli::PrintMessage("velk-match: " + error);
            std::fprintf(stderr, "\n%s", cli::kMatchUsage);
            return 2;
        case cli::ParseResult::Ok:
            break;
    }

    std::string pattern;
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
    try {
        awk.SetUseFuzzyCharDic(opt.fuzzy);
        awk.SetRegExp(pattern);
    } catch (const ERegExpParser& e) {
        cli::PrintMessage(sjis::Cp932ToUtf8(e.Message()) + " (position " +
                          std::to_string(e.ErrorPos) + ")");
        return 2;
    }

    int status = 0;
    long lineNo = 0;
    std::string text;
    ForEachLine(stdin, [&](std::string& line) {
        ++lineNo;
        if (opt.hex) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!cli::ParseHex(line, text)) {
                std::fprintf(stderr, "velk-match: line %ld is not a hex string\n", lineNo);
                status = 1;
                return false;
            }
        } else {
            try {
                text = sjis::Utf8ToCp932(line);
            } catch (const sjis::EConvertError& e) {
                cli::PrintMessage("velk-match: line " + std::to_string(lineNo) + ": " +
                                  sjis::Cp932ToUtf8(e.Message()));
                status = 1;
                return false;
            }
        }
        int32_t start, length;
        awk.Match(text, start, length);
        std::printf("%d %d\n", start, length);
        return true;
    });
    if (std::fflush(stdout) != 0) {
        std::perror("velk-match: stdout");
        return 1;
    }
    return status;
}
