// The command lines read through getopt_long (WalkOptions), velk-posts' among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/option_parser.h"
#include "cli/posts_options.h"
#include "cli/tally_options.h"

namespace {

using cli::ParseResult;
using cli::PostsOptions;
using cli::TOptionSpec;
using cli::TWalkStep;

// velk-tally's options as specs, for holding the walk against its hand-written parser.
const std::vector<TOptionSpec> kTallySpecs = {
    {"--by", true, true},     {"--dates", true, false},    {"--numbers", true, false},
    {"--quote", true, true},  {"--encoding", true, true},  {"--input-encoding", true, true},
    {"--format", true, true}, {"--verbose", false, false}, {"-o", true, true},
    {"--help", false, false}, {"-h", false, false},        {"--version", false, false},
};

struct Walked {
    ParseResult result;
    std::string error;
    std::vector<std::string> operands;
    std::vector<std::string> options;  // "NAME=VALUE"
};

Walked Walk(const std::vector<std::string>& args, const std::vector<TOptionSpec>& specs) {
    Walked w;
    w.result = cli::WalkOptions(
        args, specs,
        [&](size_t option, const std::string& value) {
            w.options.push_back(std::string(specs[option].Name) + "=" + value);
            const std::string name = specs[option].Name;
            if (name == "--help" || name == "-h") return TWalkStep::Help;
            if (name == "--version") return TWalkStep::Done;
            return TWalkStep::Next;
        },
        [&](const std::string& operand) {
            w.operands.push_back(operand);
            return TWalkStep::Next;
        },
        w.error);
    return w;
}

TEST(WalkOptions, OrderValuesAndOperands) {
    const Walked w = Walk(
        {"a.log", "--by=posts", "-o", "-x.txt", "--quote", "--by", "-", "--", "--by", "-o", "-"},
        kTallySpecs);
    EXPECT_EQ(w.result, ParseResult::Ok);
    EXPECT_EQ(w.options, (std::vector<std::string>{"--by=posts", "-o=-x.txt", "--quote=--by"}));
    EXPECT_EQ(w.operands, (std::vector<std::string>{"a.log", "-", "--by", "-o", "-"}));

    EXPECT_EQ(Walk({"x", "--help", "--bogus"}, kTallySpecs).result, ParseResult::Help);
    const Walked v = Walk({"--version", "--bogus"}, kTallySpecs);
    EXPECT_EQ(v.result, ParseResult::Ok) << "Done ends the walk before what follows";
    EXPECT_EQ(v.options, (std::vector<std::string>{"--version="}));
    EXPECT_EQ(Walk({"", "--by="}, kTallySpecs).operands, (std::vector<std::string>{""}));
}

// The walk's own messages are the ones velk-tally's parser gives for the same command lines.
TEST(WalkOptions, MessagesAsTheToolsHaveThem) {
    const std::vector<std::vector<std::string>> lines = {
        {"--form", "json", "a"},  // abbreviations are unknown
        {"--bogus=1", "a"},
        {"-x", "a"},
        {"-xyz"},
        {"-oFILE", "a"},
        {"-ho"},
        {"--verbose=yes"},
        {"--version=1"},
        {"a", "--by"},
        {"-o"},
        {"--quote", "x", "--quote", "y"},
        {"--by", "chars", "--by=posts"},
        {"-o", "f", "-o", "g"},
        {"-member"},
        {"--quote", "--by", "x"},
        {"--", "--bogus"},
    };
    for (const auto& args : lines) {
        cli::TallyOptions tally;
        std::string tallyError;
        const ParseResult want = cli::ParseTallyOptions(args, tally, tallyError);
        const Walked got = Walk(args, kTallySpecs);
        EXPECT_EQ(got.result, want) << args[0];
        EXPECT_EQ(got.error, tallyError) << args[0];
        if (want == ParseResult::Ok) {
            EXPECT_EQ(got.operands, tally.logs) << args[0];
        }
    }
}

// POSIXLY_CORRECT would stop getopt at the first operand; the walk reads on.
TEST(WalkOptions, PosixlyCorrectChangesNothing) {
    setenv("POSIXLY_CORRECT", "1", 1);
    const Walked w = Walk({"a.log", "--by", "posts", "b.log"}, kTallySpecs);
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(w.result, ParseResult::Ok);
    EXPECT_EQ(w.options, (std::vector<std::string>{"--by=posts"}));
    EXPECT_EQ(w.operands, (std::vector<std::string>{"a.log", "b.log"}));
}

TEST(PostsOptions, ValuesAndDefaults) {
    PostsOptions o;
    std::string error;
    ASSERT_EQ(cli::ParsePostsOptions({"a.log"}, o, error), ParseResult::Ok);
    EXPECT_FALSE(o.hasMember || o.hasGrep || o.hasTitle || o.full || o.verbose);
    EXPECT_EQ(o.format, PostsOptions::Format::Text);
    EXPECT_EQ(o.encoding, cli::TallyOptions::Encoding::Utf8);
    EXPECT_EQ(o.quote, "^[ 　]*[>|＞｜》〉≫].*$");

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
    EXPECT_EQ(o.period, cli::TallyOptions::Period::Dates);
    EXPECT_EQ(o.from, "1998/04/01");
    EXPECT_EQ(o.to, "1998/04/30");
    EXPECT_EQ(o.format, PostsOptions::Format::Json);
    EXPECT_EQ(o.encoding, cli::TallyOptions::Encoding::Sjis);
    EXPECT_EQ(o.inputEncoding, cli::TallyOptions::InputEncoding::EucJp);
    EXPECT_EQ(o.output, "out.json");
    EXPECT_EQ(o.logs, (std::vector<std::string>{"a.log", "b.log"}));

    ASSERT_EQ(cli::ParsePostsOptions({"a", "-", "--numbers", "10..20"}, o, error), ParseResult::Ok);
    EXPECT_EQ(o.stdinLog, 1);
    EXPECT_EQ(o.period, cli::TallyOptions::Period::Numbers);
    ASSERT_EQ(cli::ParsePostsOptions({"--version", "--bogus"}, o, error), ParseResult::Ok);
    EXPECT_TRUE(o.version);
    EXPECT_EQ(cli::ParsePostsOptions({"a", "-h"}, o, error), ParseResult::Help);
}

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
    for (const auto& [args, message] : cases) {
        PostsOptions o;
        std::string error;
        EXPECT_EQ(cli::ParsePostsOptions(args, o, error), ParseResult::UsageError) << message;
        EXPECT_EQ(error, message);
    }
}

}  // namespace
