// velk-match's command line: argument vectors -> ParseMatchOptions, then what the tool does with
// the result before it compiles PATTERN: its hex or UTF-8 reading. (Compiling what comes out is
// pattern_match's work.)
//
// Input: the arguments, separated by NUL bytes (an input of n NULs gives n + 1 arguments).
//
// Checks: the parser's answer fits its arguments (a pattern that is one of them, an error text
// with every usage error); a hex reading gives half as many bytes that print back to the same
// digits; a UTF-8 reading fails only with EConvertError.
#include <cctype>
#include <string>
#include <vector>

#include "cli/common_text.h"
#include "cli/match_options.h"
#include "fuzz/fuzz_check.h"
#include "sjis/convert.h"

namespace {

bool SameHex(std::string_view hex, const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    if (hex.size() != bytes.size() * 2) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (std::tolower(static_cast<unsigned char>(hex[2 * i])) != kDigits[b >> 4] ||
            std::tolower(static_cast<unsigned char>(hex[2 * i + 1])) != kDigits[b & 15])
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    for (std::string_view a : velk_fuzz::SplitAll(velk_fuzz::Bytes(data, size), '\0'))
        args.emplace_back(a);

    cli::MatchOptions opt;
    std::string error;
    const cli::ParseResult result = cli::ParseMatchOptions(args, opt, error);
    if (result == cli::ParseResult::UsageError) VELK_FUZZ_CHECK(!error.empty());
    if (result != cli::ParseResult::Ok) return 0;
    bool found = false;
    for (const std::string& a : args) found = found || a == opt.pattern;
    VELK_FUZZ_CHECK(found);

    std::string pattern;
    if (opt.hex) {
        if (!cli::ParseHex(opt.pattern, pattern)) return 0;
        VELK_FUZZ_CHECK(SameHex(opt.pattern, pattern));
    } else {
        try {
            pattern = sjis::Utf8ToCp932(opt.pattern);
        } catch (const sjis::EConvertError&) {
            return 0;
        }
    }
    return 0;
}
