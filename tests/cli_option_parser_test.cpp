// The command lines read through getopt_long (WalkOptions): the walk itself, the messages every
// tool gives through it, and velk-posts' options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli/match_options.h"
#include "cli/option_parser.h"
#include "cli/posts_options.h"
#include "cli/rooms_options.h"
#include "cli/tally_options.h"

namespace {

using cli::ParseResult;
using cli::PostsOptions;
using cli::TOptionSpec;
using cli::TWalkStep;

// Walked records what one WalkOptions call reported: the result, the usage message, the operands
// in the order met, and each option seen.
struct Walked {
    ParseResult result;
    std::string error;
    std::vector<std::string> operands;
    std::vector<std::string> options;  // "NAME=VALUE"
};

// A table of the shapes the tools use, each option noting itself.
Walked Walk(const std::vector<std::string>& args) {
    Walked w;
    // noted builds a spec whose handler appends "name=value" and then returns the chosen step. A
    // flag is handed an empty value, so "--verbose" is recorded as "--verbose=".
    const auto noted = [&w](const char* name, unsigned form, TWalkStep step = TWalkStep::Next) {
        return TOptionSpec{name, form, [&w, name, step](const std::string& value, std::string&) {
                               w.options.push_back(std::string(name) + "=" + value);
                               return step;
                           }};
    };
    // kValue options take a value, either inline after '=' or as the next argument. Options marked
    // kOnce may appear once, while "--dates" and "--verbose" may repeat. "--help" ends the walk
    // with Help and "--version" ends it with Done.
    const std::vector<TOptionSpec> specs = {
        noted("--by", cli::kValue | cli::kOnce),
        noted("--dates", cli::kValue),
        noted("--quote", cli::kValue | cli::kOnce),
        noted("--verbose", cli::kFlag),
        noted("-o", cli::kValue | cli::kOnce),
        noted("--help", cli::kFlag, TWalkStep::Help),
        noted("--version", cli::kFlag, TWalkStep::Done),
    };
    // The operand handler keeps every operand and continues, and a usage message from the walk
    // lands in w.error.
    w.result = cli::WalkOptions(
        args, specs,
        [&w](const std::string& operand, std::string&) {
            w.operands.push_back(operand);
            return TWalkStep::Next;
        },
        w.error);
    return w;
}

TEST(WalkOptions, OrderValuesAndOperands) {
    // Trace: "a.log" is an operand, and "--by=posts" carries its value inline. "-o" takes "-x.txt"
    // as its value even though it begins with '-', and "--quote" likewise takes "--by". A lone "-"
    // is an operand. "--" ends the options, so "--by", "-o" and "-" after it are operands too.
    const Walked w = Walk(
        {"a.log", "--by=posts", "-o", "-x.txt", "--quote", "--by", "-", "--", "--by", "-o", "-"});
    EXPECT_EQ(w.result, ParseResult::Ok);
    EXPECT_EQ(w.options, (std::vector<std::string>{"--by=posts", "-o=-x.txt", "--quote=--by"}));
    EXPECT_EQ(w.operands, (std::vector<std::string>{"a.log", "-", "--by", "-o", "-"}));

    // The Help step ends the walk before "--bogus" is reached, so the result is Help rather than a
    // usage error.
    EXPECT_EQ(Walk({"x", "--help", "--bogus"}).result, ParseResult::Help);
    const Walked v = Walk({"--version", "--bogus"});
    EXPECT_EQ(v.result, ParseResult::Ok) << "Done ends the walk before what follows";
    EXPECT_EQ(v.options, (std::vector<std::string>{"--version="}));
    // An empty argument is kept as an operand. "--by=" gives --by an empty value instead of asking
    // for the next argument.
    EXPECT_EQ(Walk({"", "--by="}).operands, (std::vector<std::string>{""}));
    EXPECT_EQ(Walk({"--dates", "a", "--dates=b", "--verbose", "--verbose"}).options,
              (std::vector<std::string>{"--dates=a", "--dates=b", "--verbose=", "--verbose="}))
        << "options not marked once may repeat";
}

// POSIXLY_CORRECT would stop getopt at the first operand; the walk reads on.
TEST(WalkOptions, PosixlyCorrectChangesNothing) {
    // The variable is removed right after the walk so that the tests that follow see the usual
    // environment.
    setenv("POSIXLY_CORRECT", "1", 1);
    const Walked w = Walk({"a.log", "--by", "posts", "b.log"});
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(w.result, ParseResult::Ok);
    EXPECT_EQ(w.options, (std::vector<std::string>{"--by=posts"}));
    // Had getopt's POSIX mode taken hold, "--by" after "a.log" would have been left as an operand
    // and "posts" with it.
    EXPECT_EQ(w.operands, (std::vector<std::string>{"a.log", "b.log"}));
}

// Each tool's parser, as its message or "" when the command line is read.
std::string Message(const std::string& tool, const std::vector<std::string>& args) {
    // Any tool name other than tally, posts or match is parsed as velk-rooms.
    std::string error;
    ParseResult r = ParseResult::Ok;
    if (tool == "tally") {
        cli::TallyOptions o;
        r = cli::ParseTallyOptions(args, o, error);
    } else if (tool == "posts") {
        cli::PostsOptions o;
        r = cli::ParsePostsOptions(args, o, error);
    } else if (tool == "match") {
        cli::MatchOptions o;
        r = cli::ParseMatchOptions(args, o, error);
    } else {
        cli::RoomsOptions o;
        r = cli::ParseRoomsOptions(args, o, error);
    }
    // Each parser must fill error exactly when it answers UsageError, and leave it empty
    // otherwise.
    EXPECT_EQ(r == ParseResult::UsageError, !error.empty()) << tool << " " << args.at(0);
    // Ok and Help both come back as "", so a case expecting "" only says that the line is not
    // refused.
    return r == ParseResult::UsageError ? error : "";
}

// The messages the tools have always given, the walk's own and those of the tools' checks.
TEST(WalkOptions, MessagesOfEveryTool) {
    // No abbreviations are accepted ("--form", "--tit", "--he"). The unknown-option message quotes
    // the whole argument, including any "=value". Short options cannot be bundled or joined to
    // their value ("-ho", "-oFILE", "-o=FILE"), and a single dash before a long name ("-member")
    // is unknown.
    const struct {
        const char* tool;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"tally", {"--form", "json", "a"}, "unknown option: --form"},  // no abbreviations
        {"tally", {"a", "--form"}, "unknown option: --form"},
        {"posts", {"a", "--tit"}, "unknown option: --tit"},
        {"tally", {"--bogus=1", "a"}, "unknown option: --bogus=1"},
        {"tally", {"-xyz"}, "unknown option: -xyz"},
        {"tally", {"-oFILE", "a"}, "unknown option: -oFILE"},
        {"tally", {"-o=FILE", "a"}, "unknown option: -o=FILE"},
        {"tally", {"-ho"}, "unknown option: -ho"},
        {"tally", {"--verbose=yes"}, "unknown option: --verbose=yes"},
        {"tally", {"-member"}, "unknown option: -member"},
        {"tally", {"a", "--by"}, "--by needs a value"},
        {"tally", {"-o"}, "-o needs a value"},
        {"tally", {"--quote", "x", "--quote", "y"}, "--quote given twice"},
        {"tally", {"--by", "chars", "--by=posts"}, "--by given twice"},
        {"tally", {"-o", "f", "-o", "g"}, "-o given twice"},
        {"tally", {"--by", "words", "a"}, "--by takes chars or posts, not 'words'"},
        {"tally", {"--format", "CSV", "a"}, "--format takes text, csv, json or html, not 'CSV'"},
        {"tally", {"--dates", "1..2..3", "a"}, "--dates takes FROM..TO, not '1..2..3'"},
        {"tally",
         {"--numbers", "1..2", "--numbers", "3..4"},
         "give one period only (--dates or --numbers, once)"},
        {"tally", {"-", "--", "-"}, "- given twice: standard input can be read only once"},
        {"tally", {"--", "--bogus"}, ""},
        {"match", {"--fuzzy", "--lf", "--hex", "--fuzzy", "-"}, ""},
        {"match", {}, "no PATTERN given"},
        {"match", {"a", "--", "b", "--help"}, "more than one PATTERN given"},
        {"match", {"--he", "a"}, "unknown option: --he"},
        {"match", {"--version"}, "unknown option: --version"},
        {"rooms", {"--desc", "--desc", "rooms", "F"}, "--desc given twice"},
        {"rooms", {"--wine-prefix=", "forums"}, "--wine-prefix needs a folder"},
        {"rooms", {"--log-folder", "a", "--log-folder", "b"}, "--log-folder given twice"},
        {"rooms", {"--encoding", "euc", "forums"}, "--encoding takes utf-8 or sjis, not 'euc'"},
        {"rooms", {"list", "--bogus"}, "unknown option: --bogus"},
        {"rooms", {"--desc", "folder"}, "--desc goes with rooms only"},
        {"rooms", {"rooms"}, "rooms needs a FORUM"},
        {"rooms", {"folder", "x"}, "extra operand: x"},
    };
    // After "--", "--bogus" is a tally operand and accepted. match tolerates a repeated "--fuzzy"
    // but has no "--version", and its message names the first argument of each failing case.
    for (const auto& c : cases)
        EXPECT_EQ(Message(c.tool, c.args), c.message)
            << c.tool << " " << (c.args.empty() ? "(none)" : c.args[0]);
}

// Defaults for one plain log: no member, grep or title filter, not full, not verbose, text output
// in UTF-8, and the same default quote pattern as velk-tally.
TEST(PostsOptions, ValuesAndDefaults) {
    PostsOptions o;
    std::string error;
    ASSERT_EQ(cli::ParsePostsOptions({"a.log"}, o, error), ParseResult::Ok);
    EXPECT_FALSE(o.hasMember || o.hasGrep || o.hasTitle || o.full || o.verbose);
    EXPECT_EQ(o.format, PostsOptions::Format::Text);
    EXPECT_EQ(o.encoding, PostsOptions::Encoding::Utf8);
    EXPECT_EQ(o.quote, "^[ 　]*[>|＞｜》〉≫].*$");

    // Options and logs may interleave freely. "--title" with an empty value still sets hasTitle,
    // and "--input-encoding" accepts "euc-jp" although the output "--encoding" does not.
    ASSERT_EQ(cli::ParsePostsOptions(
                  {"--member", "MRB20001", "a.log", "--grep=オフ会", "--title", "", "--dates",
                   "1998/04/01..1998/04/30", "--format", "json", "--full", "--encoding", "sjis",
                   "-o", "out.json", "--input-encoding", "euc-jp", "b.log"},
                  o, error),
              ParseResult::Ok)
        << error;
    EXPECT_TRUE(o.hasMember && o.hasGrep && o.hasTitle && o.full);
    EXPECT_EQ(o.member, "MRB20001");
    EXPECT_EQ(o.grep, "オフ会");
    EXPECT_EQ(o.title, "") << "an empty pattern is a pattern";
    EXPECT_EQ(o.period, PostsOptions::Period::Dates);
    EXPECT_EQ(o.from, "1998/04/01");
    EXPECT_EQ(o.to, "1998/04/30");
    EXPECT_EQ(o.format, PostsOptions::Format::Json);
    EXPECT_EQ(o.encoding, PostsOptions::Encoding::Sjis);
    EXPECT_EQ(o.inputEncoding, PostsOptions::InputEncoding::EucJp);
    EXPECT_EQ(o.output, "out.json");
    EXPECT_EQ(o.logs, (std::vector<std::string>{"a.log", "b.log"}));

    // stdinLog is the index of "-" among the logs; here it is the second log, hence 1.
    ASSERT_EQ(cli::ParsePostsOptions({"a", "-", "--numbers", "10..20"}, o, error), ParseResult::Ok);
    EXPECT_EQ(o.stdinLog, 1);
    EXPECT_EQ(o.period, PostsOptions::Period::Numbers);
    // --version ends the parse before "--bogus" is looked at, so the answer is Ok with version
    // set.
    ASSERT_EQ(cli::ParsePostsOptions({"--version", "--bogus"}, o, error), ParseResult::Ok);
    EXPECT_TRUE(o.version);
    EXPECT_EQ(cli::ParsePostsOptions({"a", "-h"}, o, error), ParseResult::Help);
}

// Posts-specific refusals: "--format" has no html here, and "--full" refuses "-" because it reads
// each post again from its log. "--by" belongs to velk-tally only, and an empty ID or file name is
// refused by value.
TEST(PostsOptions, UsageErrors) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--member", "", "a"}, "--member needs an ID"},
        {{"--member", "A", "--member", "B", "a"}, "--member given twice"},
        {{"--grep", "x", "--grep=y", "a"}, "--grep given twice"},
        {{"--dates", "1998/04/01", "a"}, "--dates takes FROM..TO, not '1998/04/01'"},
        {{"--dates", "a..b", "--numbers", "1..2"},
         "give one period only (--dates or --numbers, once)"},
        {{"--format", "html", "a"}, "--format takes text, csv or json, not 'html'"},
        {{"--encoding", "euc-jp", "a"}, "--encoding takes utf-8 or sjis, not 'euc-jp'"},
        {{"--input-encoding", "latin1", "a"},
         "--input-encoding takes auto, sjis, utf-8 or euc-jp, not 'latin1'"},
        {{"-o", "", "a"}, "-o needs a file name"},
        {{"-", "a", "-"}, "- given twice: standard input can be read only once"},
        {{"--full", "-"}, "--full reads each post again from its log: not with - (standard input)"},
        {{"--mem", "A", "a"}, "unknown option: --mem"},
        {{"--full=yes", "a"}, "unknown option: --full=yes"},
        {{"a", "--grep"}, "--grep needs a value"},
        {{"--by", "posts", "a"}, "unknown option: --by"},
    };
    // A fresh options object and message per case, so nothing is carried over from an earlier
    // parse.
    for (const auto& [args, message] : cases) {
        PostsOptions o;
        std::string error;
        EXPECT_EQ(cli::ParsePostsOptions(args, o, error), ParseResult::UsageError) << message;
        EXPECT_EQ(error, message);
    }
}

}  // namespace
