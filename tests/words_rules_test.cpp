// Which tokens are words (parts of speech, one hiragana, symbols), and the stop list: its format,
// the shipped list, and a user's list that replaces it or is passed over.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "engine_test_util.h"
#include "sjis/convert.h"
#include "words/stop_list.h"
#include "words/texts.h"
#include "words/word_rules.h"

namespace {

// Each row builds a token from its surface, two part-of-speech fields and base form, and checks
// the word KeptWord returns; an empty expected word means the token is dropped. A token with an
// empty base is kept under its surface, as the Windows row shows.
TEST(WordsRules, KeptTokensAndTheirWords) {
    const struct {
        const char* surface;
        const char* pos1;
        const char* pos2;
        const char* base;  // "" for none
        const char* word;  // "" when not kept
    } cases[] = {
        {"映画", "名詞", "一般", "映画", "映画"},
        {"話", "名詞", "サ変接続", "話", "話"},
        {"昨日", "名詞", "副詞可能", "昨日", "昨日"},
        {"見", "動詞", "自立", "見る", "見る"},
        {"面白く", "形容詞", "自立", "面白い", "面白い"},
        {"こんにちは", "感動詞", "*", "こんにちは", "こんにちは"},
        {"ＡＢＣ", "名詞", "固有名詞", "ＡＢＣ", "ＡＢＣ"},
        {"Windows", "名詞", "固有名詞", "", "Windows"},  // unknown: the surface
        // Parts of speech that are left out.
        {"１", "名詞", "数", "１", ""},
        {"こと", "名詞", "非自立", "こと", ""},
        {"それ", "名詞", "代名詞", "それ", ""},
        {"さん", "名詞", "接尾", "さん", ""},
        {"いる", "動詞", "非自立", "いる", ""},
        {"ない", "形容詞", "非自立", "ない", ""},
        {"は", "助詞", "係助詞", "は", ""},
        {"です", "助動詞", "*", "です", ""},
        {"とても", "副詞", "一般", "とても", ""},
        {"注", "接頭詞", "数接続", "注", ""},
        // One hiragana, one symbol, and symbols alone.
        {"え", "感動詞", "*", "え", ""},
        {"T", "名詞", "一般", "", ""},
        {"ω", "名詞", "一般", "", ""},
        {"？(^^)", "名詞", "サ変接続", "", ""},
        {"(_", "名詞", "サ変接続", "", ""},
        {"┃　　┃", "名詞", "サ変接続", "", ""},
        {"〓", "名詞", "サ変接続", "", ""},
        {"ー", "名詞", "一般", "", ""},
        // One kanji, one katakana and a letter among others are words.
        {"絵", "名詞", "一般", "絵", "絵"},
        {"ア", "感動詞", "*", "ア", "ア"},
        {"ｗｗｗ", "名詞", "一般", "", "ｗｗｗ"},  // for the stop list to say
    };
    for (const auto& c : cases) {
        // The token is brace-initialised in the order surface, pos1, pos2, base, so the table's
        // columns must stay in that order.
        const words::TToken token{c.surface, c.pos1, c.pos2, c.base};
        EXPECT_EQ(words::KeptWord(token), std::string_view(c.word)) << c.surface;
    }
}

// The text begins with a UTF-8 byte order mark, mixes CRLF and LF line ends, pads words with ASCII
// and full-width spaces, and ends without a newline; the byte order mark must not end up in the
// first entry.
TEST(WordsStopList, FormatCommentsBlanksAndMark) {
    const words::TStopList list = words::TStopList::Parse(
        "\xEF\xBB\xBF"
        "# a comment\r\n"
        "する\r\n"
        "  いる  \n"
        "\t# an indented comment\n"
        "\n"
        "　ある　\n"
        "Re\n"
        "last");
    // Of the nine lines, five words remain: する, いる, ある, Re and last. The two comments and the
    // blank line give nothing.
    EXPECT_EQ(list.Size(), 5u);
    for (const char* w : {"する", "いる", "ある", "Re", "last"}) EXPECT_TRUE(list.Contains(w)) << w;
    // Matching is exact and case-sensitive ("re" is not "Re"), and only trimmed words are stored,
    // so "する " with a trailing space is absent.
    for (const char* w : {"# a comment", "", "re", "する "}) EXPECT_FALSE(list.Contains(w)) << w;
}

TEST(WordsStopList, TheShippedList) {
    // The shipped text goes through the same Parse as a user's file. It holds laughter marks such
    // as 笑 and ｗｗｗ, which KeptWord keeps for the stop list to drop.
    const words::TStopList list = words::TStopList::Parse(words::ShippedStopList());
    for (const char* w : {"する", "いる", "ある", "なる", "こと", "笑", "藁", "ww", "ｗｗｗ", "Re"})
        EXPECT_TRUE(list.Contains(w)) << w;
    for (const char* w : {"映画", "会議", "#", ""}) EXPECT_FALSE(list.Contains(w)) << w;
}

// A readable user file replaces the shipped list. A missing one gives the shipped list with no
// note. An unusable one gives the shipped list and sets a note naming the path and the reason.
TEST(WordsStopList, AUserListReplacesTheShippedOneOrIsPassedOver) {
    engine_test::TempDir dir;
    std::optional<words::TNote> note;

    const std::string own = dir.Write("own.txt", "# mine\n映画\n");
    words::TStopList list = words::LoadStopList(own, note);
    EXPECT_FALSE(note);
    EXPECT_TRUE(list.Contains("映画"));
    EXPECT_FALSE(list.Contains("する"));  // replaced, not added to

    // None there: the shipped list, quietly.
    list = words::LoadStopList(dir.Path("missing.txt"), note);
    EXPECT_FALSE(note);
    EXPECT_TRUE(list.Contains("する"));

    // Every passed-over case must set a note and still give the shipped list: する present, the
    // file's own 映画 absent.
    const auto passedOver = [&](const std::string& path, const std::string& format) {
        words::TStopList l = words::LoadStopList(path, note);
        EXPECT_TRUE(note) << path;
        if (note) {
            EXPECT_EQ(note->Format, format) << path;
            EXPECT_EQ(note->Path, path);
        }
        EXPECT_TRUE(l.Contains("する")) << path;
        EXPECT_FALSE(l.Contains("映画")) << path;
    };
    passedOver(dir.Write("cp932.txt", sjis::Cp932("映画\r\n")), words::text::StopListNotUtf8());
    // The file is the 映画 line plus kStopListLimit '#' bytes, so it is over the limit by that first
    // line even though the rest would parse as a comment.
    passedOver(dir.Write("big.txt", "映画\n" + std::string(words::kStopListLimit, '#')),
               words::text::StopListTooLarge());
    std::filesystem::create_directory(dir.Path("folder"));
    passedOver(dir.Path("folder"), words::text::StopListUnreadable());
    // Only root can hand a file to another owner, so the others-owned case runs only as root.
    // chown to the nobody account makes the file someone else's.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        const std::string others = dir.Write("others.txt", "映画\n");
        ASSERT_EQ(chown(others.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        passedOver(others, words::text::StopListOthers());
    }
}

// UserStopListPath reads XDG_CONFIG_HOME and HOME when called, so the test sets both and
// afterwards restores or unsets each as it was.
TEST(WordsStopList, UserListPathIsInTheConfigurationFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The values are copied because a later setenv may invalidate the pointer getenv returned.
    const std::string keep = saved != nullptr ? saved : "";
    const char* savedHome = std::getenv("HOME");
    const std::string keepHome = savedHome != nullptr ? savedHome : "";
    setenv("XDG_CONFIG_HOME", "/tmp/conf", 1);
    EXPECT_EQ(words::UserStopListPath(), "/tmp/conf/velk/stopwords.txt");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as for Velk.INI
    setenv("HOME", "/home/someone", 1);
    // With XDG_CONFIG_HOME ignored, the path falls back to HOME followed by .config.
    EXPECT_EQ(words::UserStopListPath(), "/home/someone/.config/velk/stopwords.txt");
    if (saved != nullptr)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (savedHome != nullptr)
        setenv("HOME", keepHome.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
