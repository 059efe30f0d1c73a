// The tools' command lines, read through glibc's getopt_long with the conventions and messages
// the tools have always had:
// - options and operands may come in any order, the operands keeping theirs; "--" ends the
//   options; "-" alone is an operand (standard input);
// - a long option is named whole ("--form" is no --format) and takes its value as
//   "--name VALUE" or "--name=VALUE", the next argument being the value whatever it looks like;
//   a short option stands alone ("-o FILE": "-oFILE" and "-ho" are unknown); an option without
//   a value given one ("--full=yes") is unknown;
// - messages: "unknown option: ARG", "NAME needs a value", and "NAME given twice" for an option
//   that may be given once.
// getopt's own messages are off, and POSIXLY_CORRECT changes nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/match_options.h"

namespace cli {

struct TOptionSpec {
    const char* Name;    // "--member", or "-o" for a short option
    bool Value = false;  // takes a value
    bool Once = false;   // a second one is a usage error
};

// What a step of the walk says: go on; stop, the command line read (--version); stop for
// --help; stop at a usage error (error set).
enum class TWalkStep { Next, Done, Help, UsageError };

// Walks args (without the program's name) in order: each option to onOption (its index in
// specs and its value, empty for an option without one), each operand to onOperand. A step
// other than Next ends the walk: Ok for Next to the end and for Done. A usage error of the
// command line itself ends it too, with error set.
ParseResult WalkOptions(
    const std::vector<std::string>& args, const std::vector<TOptionSpec>& specs,
    const std::function<TWalkStep(size_t option, const std::string& value)>& onOption,
    const std::function<TWalkStep(const std::string& operand)>& onOperand, std::string& error);

}  // namespace cli
