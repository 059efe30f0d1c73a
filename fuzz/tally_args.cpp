// velk-tally's command line: argument vectors -> ParseTallyOptions, then what the tool does with
// the result before it reads a log: the UTF-8 readings of the quote pattern and of the period
// bounds, and the bounds' conversion to a date or a number. (Compiling the pattern is
// pattern_match's work.)
//
// Input: the arguments, separated by NUL bytes (an input of n NULs gives n + 1 arguments).
//
// Checks: every usage error says what was wrong; every log, the quote pattern, the output file
// and the period bounds come from the arguments (a bound pair as FROM..TO); the only failures
// after parsing are the converters' own errors.
#include <string>
#include <vector>

#include "cli/tally_options.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "fuzz/fuzz_check.h"
#include "sjis/convert.h"

namespace {

// Whether value is an argument, or follows the first '=' of a "--name=value" argument.
bool Given(const std::vector<std::string>& args, const std::string& value) {
    for (const std::string& a : args) {
        if (a == value) return true;
        const size_t eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos &&
            a.compare(eq + 1, std::string::npos, value) == 0)
            return true;
    }
    return false;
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

    try {
        sjis::Utf8ToCp932(opt.quote);
    } catch (const sjis::EConvertError&) {
    }
    for (const std::string* bound : {&opt.from, &opt.to}) {
        if (!period) break;
        try {
            const std::string cp932 = sjis::Utf8ToCp932(*bound);
            if (opt.period == cli::TallyOptions::Period::Dates)
                engine::StrToDate(cp932);
            else
                engine::StrToInt(cp932);
        } catch (const sjis::EConvertError&) {
        } catch (const engine::EConvertError&) {
        }
    }
    return 0;
}
