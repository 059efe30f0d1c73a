// The tools' command lines, read through glibc's getopt_long with the conventions and messages
// the tools have always had:
// - options and operands may come in any order, the operands keeping theirs; "--" ends the
//   options; "-" alone is an operand (standard input);
// - a long option is named whole ("--form" is no --format) and takes its value as
//   "--name VALUE" or "--name=VALUE", the next argument being the value whatever it looks like;
//   a short option stands alone ("-o FILE": "-oFILE" and "-ho" are unknown); an option without
//   a value given one ("--full=yes") is unknown;
// - messages: "unknown option: ARG", "NAME needs a value", and "NAME given twice" for an option
//   that may be given once; an unknown option is told as unknown even where it lacks a value.
// getopt's own messages are off, and POSIXLY_CORRECT changes nothing.
//
// A tool's parser is a table of TOptionSpec rows, each with the handler that reads its value
// into the tool's options and says what is wrong with it; the rows below build the common kinds.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace cli {

// How a command line was read: go on with it, show the usage, or a usage error.
enum class ParseResult { Ok, Help, UsageError };

// What a handler says: go on; stop, the command line read (--version); stop for --help; stop
// at a usage error (its message set).
enum class TWalkStep { Next, Done, Help, UsageError };

// A handler is given the option's value (empty for an option without one) and the walk's
// error, for the message of a usage error.
using TOptionHandler = std::function<TWalkStep(const std::string& value, std::string& error)>;
using TOperandHandler = std::function<TWalkStep(const std::string& operand, std::string& error)>;

// How an option is given: kFlag or kValue, with kOnce where a second one is a usage error.
enum TOptionForm : unsigned { kFlag = 0, kValue = 1, kOnce = 2 };

struct TOptionSpec {
    const char* Name;  // "--member", or "-o" for a short option
    unsigned Form;     // TOptionForm
    TOptionHandler Take;
};

// Walks args (without the program's name) in order: each option to its row's handler, each
// operand to onOperand. A step other than Next ends the walk: Ok for Next to the end and for
// Done. A usage error of the command line itself ends it too, with error set.
ParseResult WalkOptions(const std::vector<std::string>& args, const std::vector<TOptionSpec>& specs,
                        const TOperandHandler& onOperand, std::string& error);

// A usage error with its message.
TWalkStep Refuse(std::string& error, std::string message);

// Rows of the common kinds.
// A flag that sets `set`.
TOptionSpec Flag(const char* name, bool& set, unsigned once = 0);
// An option that stops the walk with `step` (Help for --help).
TOptionSpec Stop(const char* name, TWalkStep step);
// An option given once whose value is one of `choices` (aliases included), read into out;
// another value is refused as "NAME takes TOLD, not 'VALUE'".
template <class T>
TOptionSpec Choice(const char* name, T& out,
                   std::initializer_list<std::pair<const char*, std::type_identity_t<T>>> choices,
                   const char* told) {
    std::vector<std::pair<std::string, T>> known(choices.begin(), choices.end());
    return {
        name, kValue | kOnce,
        [name, &out, known = std::move(known), told](const std::string& value, std::string& error) {
            for (const auto& [text, meaning] : known) {
                if (value == text) {
                    out = meaning;
                    return TWalkStep::Next;
                }
            }
            return Refuse(error, std::string(name) + " takes " + told + ", not '" + value + "'");
        }};
}

// What main does with the reading: for --help the usage on standard output, status 0; for a
// usage error "TOOL: MESSAGE" and the usage on standard error, status 2; nothing for Ok.
std::optional<int> AnswerParse(ParseResult result, const char* tool, const std::string& error,
                               const char* usage);
// main's arguments read by parse into out, and answered as AnswerParse does.
template <class Options>
std::optional<int> ReadCommandLine(int argc, char** argv,
                                   ParseResult (*parse)(const std::vector<std::string>&, Options&,
                                                        std::string&),
                                   Options& out, const char* tool, const char* usage) {
    std::string error;
    const ParseResult result = parse(std::vector<std::string>(argv + 1, argv + argc), out, error);
    return AnswerParse(result, tool, error, usage);
}
// "TOOL: MESSAGE" (control bytes as '?'), an empty line and the usage, on standard error.
void PrintUsageError(const char* tool, const std::string& message, const char* usage);

}  // namespace cli
