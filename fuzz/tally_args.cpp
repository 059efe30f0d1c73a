// velk-tally's command line: argument vectors -> ParseTallyOptions, then what the tool does with
// the result before it reads a log: the UTF-8 readings of the quote pattern and of the period
// bounds, and the bounds' conversion to a date or a number. (Compiling the pattern is
// pattern_match's work.)
//
// Input: the arguments, separated by NUL bytes (an input of n NULs gives n + 1 arguments).
//
// Checks: every usage error says what was wrong; every log, the quote pattern, the output file
// and the period bounds come from the arguments (a bound pair as FROM..TO), and so do a format
// and an input encoding other than the defaults, and --verbose; a bound is read as a date or a
// number exactly when it has the form and the value the rules allow, and to that value; the only
// other failures after parsing are the converters' own errors.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/tally_options.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "fuzz/fuzz_check.h"
#include "sjis/convert.h"

namespace {

using velk_fuzz::Given;

bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// A period bound as a number: an optional sign and decimal digits whose value fits 32 bits.
void CheckNumberBound(const std::string& text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    bool fits = AllDigits(digits);
    int64_t value = 0;
    if (fits) {
        while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
        fits = digits.size() <= 10;
        if (fits)
            for (char c : digits) value = value * 10 + (c - '0');
        if (negative) value = -value;
        fits = fits && value >= INT32_MIN && value <= INT32_MAX;
    }
    try {
        const int32_t got = engine::StrToInt(text);
        VELK_FUZZ_CHECK(fits && got == value);
    } catch (const engine::EConvertError&) {
        VELK_FUZZ_CHECK(!fits);
    }
}

// A period bound as a date: "yyyy/m/d" (month and day of one or two digits) naming a day of the
// Gregorian calendar, read as that day at 00:00.
void CheckDateBound(const std::string& text) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::vector<std::string_view> parts = velk_fuzz::SplitAll(text, '/');
    bool valid = parts.size() == 3 && parts[0].size() == 4 && parts[1].size() <= 2 &&
                 parts[2].size() <= 2 && AllDigits(parts[0]) && AllDigits(parts[1]) &&
                 AllDigits(parts[2]);
    int y = 0, m = 0, d = 0;
    if (valid) {
        for (char c : parts[0]) y = y * 10 + (c - '0');
        for (char c : parts[1]) m = m * 10 + (c - '0');
        for (char c : parts[2]) d = d * 10 + (c - '0');
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        valid =
            y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    }
    try {
        const engine::TDateTime value = engine::StrToDate(text);
        VELK_FUZZ_CHECK(valid);
        int gy, gm, gd, gh, gmin;
        engine::DecodeDateTime(value, gy, gm, gd, gh, gmin);
        VELK_FUZZ_CHECK(gy == y && gm == m && gd == d && gh == 0 && gmin == 0);
    } catch (const engine::EConvertError&) {
        VELK_FUZZ_CHECK(!valid);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    for (std::string_view a : velk_fuzz::SplitAll(velk_fuzz::Bytes(data, size), '\0'))
        args.emplace_back(a);

    cli::TallyOptions opt;
    std::string error;
    const cli::ParseResult result = cli::ParseTallyOptions(args, opt, error);
    if (result == cli::ParseResult::UsageError) VELK_FUZZ_CHECK(!error.empty());
    if (result != cli::ParseResult::Ok) return 0;
    for (const std::string& log : opt.logs) VELK_FUZZ_CHECK(Given(args, log));
    if (opt.quote != cli::TallyOptions().quote) VELK_FUZZ_CHECK(Given(args, opt.quote));
    if (!opt.output.empty()) VELK_FUZZ_CHECK(Given(args, opt.output));
    const bool period = opt.period != cli::TallyOptions::Period::None;
    if (period) VELK_FUZZ_CHECK(Given(args, opt.from + ".." + opt.to));
    VELK_FUZZ_CHECK(period || (opt.from.empty() && opt.to.empty()));
    static const char* const kFormats[] = {"text", "csv", "json", "html"};
    if (opt.format != cli::TallyOptions::Format::Text)
        VELK_FUZZ_CHECK(Given(args, kFormats[static_cast<int>(opt.format)]));
    static const char* const kInputEncodings[] = {"auto", "sjis", "utf-8", "euc-jp"};
    if (opt.inputEncoding == cli::TallyOptions::InputEncoding::Utf8)
        VELK_FUZZ_CHECK(Given(args, "utf-8") || Given(args, "utf8"));
    else if (opt.inputEncoding != cli::TallyOptions::InputEncoding::Auto)
        VELK_FUZZ_CHECK(Given(args, kInputEncodings[static_cast<int>(opt.inputEncoding)]));
    if (opt.verbose) VELK_FUZZ_CHECK(Given(args, "--verbose"));

    try {
        sjis::Utf8ToCp932(opt.quote);
    } catch (const sjis::EConvertError&) {
    }
    for (const std::string* bound : {&opt.from, &opt.to}) {
        if (!period) break;
        try {
            const std::string cp932 = sjis::Utf8ToCp932(*bound);
            if (opt.period == cli::TallyOptions::Period::Dates)
                CheckDateBound(cp932);
            else
                CheckNumberBound(cp932);
        } catch (const sjis::EConvertError&) {
        }
    }
    return 0;
}
