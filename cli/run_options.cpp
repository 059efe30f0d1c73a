/*
 * Builds the option rows and the operand handler shared by the tally and posts tools. Each writes
 * into one RunOptions held by reference, so that object must outlive any walk using them. The
 * callers append these rows after their own and pass LogOperands to WalkOptions as the operand
 * handler.
 */
#include "cli/run_options.h"

namespace cli {
namespace {

// These rows carry no kOnce, so the walk lets them through again; the handler itself refuses any
// period after the first. Both '--dates A..B --numbers 1..2' and a repeated --dates fail here.
TOptionSpec PeriodOption(const char* name, RunOptions::Period kind, RunOptions& out) {
    return {name, kValue, [name, kind, &out](const std::string& value, std::string& error) {
                if (out.period != RunOptions::Period::None)
                    return Refuse(error, "give one period only (--dates or --numbers, once)");
                // The value must hold exactly one '..'. '2020/01/01..2020/01/31' gives from
                // '2020/01/01' and to '2020/01/31'. Either side may be empty, and the bounds are
                // not read here.
                const size_t at = value.find("..");
                if (at == std::string::npos || value.find("..", at + 2) != std::string::npos)
                    return Refuse(error,
                                  std::string(name) + " takes FROM..TO, not '" + value + "'");
                out.from = value.substr(0, at);
                out.to = value.substr(at + 2);
                out.period = kind;
                return TWalkStep::Next;
            }};
}

}  // namespace

std::vector<TOptionSpec> RunOptionSpecs(RunOptions& out) {
    using InputEncoding = RunOptions::InputEncoding;
    return {
        PeriodOption("--dates", RunOptions::Period::Dates, out),
        PeriodOption("--numbers", RunOptions::Period::Numbers, out),
        {"--quote", kValue | kOnce,
         [&out](const std::string& value, std::string&) {
             out.quote = value;
             return TWalkStep::Next;
         }},
        Choice("--encoding", out.encoding,
               {{"utf-8", RunOptions::Encoding::Utf8},
                {"utf8", RunOptions::Encoding::Utf8},
                {"sjis", RunOptions::Encoding::Sjis}},
               "utf-8 or sjis"),
        Choice("--input-encoding", out.inputEncoding,
               {{"auto", InputEncoding::Auto},
                {"sjis", InputEncoding::Sjis},
                {"utf-8", InputEncoding::Utf8},
                {"utf8", InputEncoding::Utf8},
                {"euc-jp", InputEncoding::EucJp}},
               "auto, sjis, utf-8 or euc-jp"),
        Flag("--verbose", out.verbose),
        {"-o", kValue | kOnce,
         [&out](const std::string& value, std::string& error) {
             if (value.empty()) return Refuse(error, "-o needs a file name");
             out.output = value;
             return TWalkStep::Next;
         }},
        Stop("--help", TWalkStep::Help),
        Stop("-h", TWalkStep::Help),
        {"--version", kFlag,
         [&out](const std::string&, std::string&) {
             out.version = true;
             // Done stops the walk at once, so options and operands after --version are not looked
             // at.
             return TWalkStep::Done;
         }},
    };
}

TOperandHandler LogOperands(RunOptions& out) {
    return [&out](const std::string& operand, std::string& error) {
        if (operand == "-") {
            if (out.stdinLog >= 0)
                return Refuse(error, "- given twice: standard input can be read only once");
            // The size of logs before the push is the index '-' is about to take; 'a - b' gives
            // stdinLog 1.
            out.stdinLog = static_cast<int>(out.logs.size());
        }
        out.logs.push_back(operand);
        return TWalkStep::Next;
    };
}

}  // namespace cli
