// velk-tally's command line.
#include <gtest/gtest.h>

#include "cli/tally_options.h"

using cli::ParseResult;
using cli::ParseTallyOptions;
using cli::TallyOptions;

namespace {

// Defaults for two plain logs: count by chars, no period, the default quote pattern, UTF-8 output
// in text format, and the logs in the order given.
TEST(TallyOptions, ValuesAndDefaults) {
    TallyOptions o;
    std::string error;
    ASSERT_EQ(ParseTallyOptions({"a.log", "b.log"}, o, error), ParseResult::Ok);
    EXPECT_EQ(o.by, TallyOptions::By::Chars);
    EXPECT_EQ(o.period, TallyOptions::Period::None);
    EXPECT_EQ(o.quote, "^[ 　]*[>|＞｜》〉≫].*$");
    EXPECT_EQ(o.encoding, TallyOptions::Encoding::Utf8);
    EXPECT_EQ(o.format, TallyOptions::Format::Text);
    EXPECT_EQ(o.logs, (std::vector<std::string>{"a.log", "b.log"}));

    // "--numbers=00010.." is split at "..", giving from "00010" and an empty to. After "--",
    // "-odd.log" and "-" both become logs.
    ASSERT_EQ(ParseTallyOptions(
                  {"--numbers=00010..", "-o", "r.txt", "--encoding", "sjis", "--", "-odd.log", "-"},
                  o, error),
              ParseResult::Ok);
    EXPECT_EQ(o.period, TallyOptions::Period::Numbers);
    EXPECT_EQ(o.from, "00010");
    EXPECT_EQ(o.to, "") << "an empty bound is handed on and read lazily";
    EXPECT_EQ(o.output, "r.txt");
    EXPECT_EQ(o.encoding, TallyOptions::Encoding::Sjis);
    EXPECT_EQ(o.logs, (std::vector<std::string>{"-odd.log", "-"}));
    EXPECT_EQ(o.stdinLog, 1) << "- is standard input, also after --";
    EXPECT_FALSE(o.version);

    // stdinLog holds the index of "-" in logs: 0 here, and -1 when no "-" is given.
    ASSERT_EQ(ParseTallyOptions({"-", "a.log"}, o, error), ParseResult::Ok);
    EXPECT_EQ(o.stdinLog, 0);
    ASSERT_EQ(ParseTallyOptions({"a.log"}, o, error), ParseResult::Ok);
    EXPECT_EQ(o.stdinLog, -1);
    // --version stops the parse, so the bad "--by words" that follows it is never checked.
    ASSERT_EQ(ParseTallyOptions({"a.log", "--version", "--by", "words"}, o, error),
              ParseResult::Ok);
    EXPECT_TRUE(o.version) << "--version stops the parse";

    // An empty command line parses without error and leaves logs empty.
    ASSERT_EQ(ParseTallyOptions({}, o, error), ParseResult::Ok);
    EXPECT_TRUE(o.logs.empty()) << "no LOG is answered by the tool, not the parser";
    EXPECT_EQ(ParseTallyOptions({"x.log", "--help"}, o, error), ParseResult::Help);
}

// Each of the four encoding names is read in either option form, and Auto is used when the option
// is absent. verbose stays false unless "--verbose" is given.
TEST(TallyOptions, InputEncodingAndVerbose) {
    const std::pair<std::vector<std::string>, TallyOptions::InputEncoding> cases[] = {
        {{"a"}, TallyOptions::InputEncoding::Auto},
        {{"--input-encoding", "auto", "a"}, TallyOptions::InputEncoding::Auto},
        {{"--input-encoding", "sjis", "a"}, TallyOptions::InputEncoding::Sjis},
        {{"--input-encoding=utf-8", "a"}, TallyOptions::InputEncoding::Utf8},
        {{"a", "--input-encoding", "euc-jp"}, TallyOptions::InputEncoding::EucJp},
    };
    for (const auto& [args, encoding] : cases) {
        TallyOptions o;
        std::string error;
        ASSERT_EQ(ParseTallyOptions(args, o, error), ParseResult::Ok) << args[0];
        EXPECT_EQ(o.inputEncoding, encoding) << args[0];
        EXPECT_EQ(o.logs, std::vector<std::string>{"a"});
        EXPECT_FALSE(o.verbose);
    }
    TallyOptions o;
    std::string error;
    ASSERT_EQ(ParseTallyOptions({"--verbose", "a"}, o, error), ParseResult::Ok);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.logs, std::vector<std::string>{"a"});
    // Refused: a name outside the four, the option given twice, a missing value, and a value
    // attached to the flag "--verbose".
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--input-encoding", "shift_jis", "a"},
          {"--input-encoding", "auto", "--input-encoding", "sjis", "a"},
          {"a", "--input-encoding"},
          {"--verbose=yes", "a"}}) {
        EXPECT_EQ(ParseTallyOptions(bad, o, error), ParseResult::UsageError) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

// The four format names, lower case only, read in either form; fullPaths stays false unless asked
// for.
TEST(TallyOptions, Formats) {
    const std::pair<std::vector<std::string>, TallyOptions::Format> cases[] = {
        {{"--format", "text", "a"}, TallyOptions::Format::Text},
        {{"--format", "csv", "a"}, TallyOptions::Format::Csv},
        {{"--format=json", "a"}, TallyOptions::Format::Json},
        {{"a", "--format", "html"}, TallyOptions::Format::Html},
    };
    for (const auto& [args, format] : cases) {
        TallyOptions o;
        std::string error;
        ASSERT_EQ(ParseTallyOptions(args, o, error), ParseResult::Ok) << args[1];
        EXPECT_EQ(o.format, format) << args[1];
        EXPECT_EQ(o.logs, std::vector<std::string>{"a"});
        EXPECT_FALSE(o.fullPaths);
    }
    TallyOptions o;
    std::string error;
    // "--full-paths" is a plain flag, accepted together with html.
    ASSERT_EQ(ParseTallyOptions({"--format", "html", "--full-paths", "a"}, o, error),
              ParseResult::Ok);
    EXPECT_TRUE(o.fullPaths);
    EXPECT_EQ(o.logs, std::vector<std::string>{"a"});
    EXPECT_EQ(ParseTallyOptions({"--full-paths=yes", "a"}, o, error), ParseResult::UsageError);
}

// --words goes with an export only, wherever the --format stands; --exclude-art with any.
TEST(TallyOptions, WordsAndArt) {
    // "--words" comes before "--format json", so the check that words needs an export runs only
    // after the whole line has been read.
    TallyOptions o;
    std::string error;
    ASSERT_EQ(ParseTallyOptions({"--words", "a", "--format", "json", "--exclude-art"}, o, error),
              ParseResult::Ok);
    EXPECT_TRUE(o.words);
    EXPECT_TRUE(o.excludeArt);
    EXPECT_EQ(o.logs, std::vector<std::string>{"a"});
    ASSERT_EQ(ParseTallyOptions({"--exclude-art", "a"}, o, error), ParseResult::Ok);
    EXPECT_FALSE(o.words);
    EXPECT_TRUE(o.excludeArt);
    // Without a format, or with "--format=text", "--words" is refused with the same message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--words", "a"}, {"--words", "--format=text", "a"}}) {
        EXPECT_EQ(ParseTallyOptions(args, o, error), ParseResult::UsageError);
        EXPECT_EQ(error,
                  "--words needs --format csv, json or html (the text report leaves words out)");
    }
    // --version stops the parse before the words check, so this line is accepted.
    EXPECT_EQ(ParseTallyOptions({"--words", "--version"}, o, error), ParseResult::Ok);
    EXPECT_TRUE(o.version);
    EXPECT_EQ(ParseTallyOptions({"--words=1", "--format=csv", "a"}, o, error),
              ParseResult::UsageError);
}

// Notable refusals: "CSV" (names are case-sensitive), "--format csv" given twice even with the
// same value, and a second "-" even when it stands after "--".
TEST(TallyOptions, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {"--by"},
        {"--by", "words", "a"},
        {"--by", "posts", "--by", "chars", "a"},
        {"--dates", "1998/01/01", "a"},
        {"--dates", "1..2..3", "a"},
        {"--dates", "1..2", "--numbers", "1..2", "a"},
        {"--encoding", "euc", "a"},
        {"--format", "xml", "a"},
        {"--format", "CSV", "a"},
        {"--format", "csv", "--format", "csv", "a"},
        {"--format"},
        {"-o", "", "a"},
        {"-o", "x", "-o", "y", "a"},
        {"--quote", "a", "--quote", "b", "a"},
        {"-x", "a"},
        {"-", "a", "-"},
        {"-", "--", "-"},
    };
    for (const auto& args : bad) {
        TallyOptions o;
        std::string error;
        EXPECT_EQ(ParseTallyOptions(args, o, error), ParseResult::UsageError) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
