// ASCII-art lines and posts, on tables of CP932 lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sjis/convert.h"
#include "words/art_posts.h"

namespace {

std::string J(const char* utf8) {
    return sjis::Cp932(utf8);
}

TEST(WordsArt, TableOfLines) {
    const struct {
        const char* line;
        bool art;
    } cases[] = {
        {"┏━━━━┓", true},
        {"┃　　　　┃", true},
        {"　　∧＿∧", true},
        {"　 （　´∀｀）", true},
        {"＿＿＿＿＿＿＿＿", true},
        {"/\\_/\\  |  /\\_/\\", true},
        {"｡･ﾟ･(ﾉД`)･ﾟ･｡", true},
        {"○●○●○●", true},
        {"★☆★☆", true},
        // Three quarters at least: a box with a word of text in it is still art, one with more
        // text is not.
        {"┃　猫　┃", true},
        {"┃　猫の絵です　┃", false},
        // Text, with or without a symbol or two.
        {"こんにちは、かもめです。", false},
        {"ＰＣ－９８の話", false},
        {"――――――――――――――", true},
        {"ーーーーーーーー", false},  // the prolonged sound mark is kana
        {"!", false},                 // one symbol is not enough
        {"", false},
        {"      ", false},
        {"　　　　", false},  // full-width spaces alone
    };
    for (const auto& c : cases) EXPECT_EQ(words::IsArtLine(J(c.line)), c.art) << c.line;
}

// Feeds lines ("Q:" in front for quoted) to a tracker.
bool ArtPost(const std::vector<const char*>& lines) {
    words::TArtTracker art;
    art.Begin();
    for (const char* l : lines) {
        const std::string line = l;
        const bool quoted = line.rfind("Q:", 0) == 0;
        art.Line(J(quoted ? l + 2 : l), quoted);
    }
    return art.Art();
}

TEST(WordsArt, FiveArtLinesInARowMakeAnArtPost) {
    EXPECT_TRUE(ArtPost({"猫です", "┏━━┓", "┃　┃", "┃　┃", "┃　┃", "┗━━┛", "以上"}));
    // Four in a row, twice.
    EXPECT_FALSE(
        ArtPost({"┏━━┓", "┃　┃", "┃　┃", "┗━━┛", "猫です", "┏━━┓", "┃　┃", "┃　┃", "┗━━┛"}));
    // A blank line breaks the run.
    EXPECT_FALSE(ArtPost({"┏━━┓", "┃　┃", "", "┃　┃", "┃　┃", "┗━━┛"}));
    // Quoted art is someone else's.
    EXPECT_FALSE(ArtPost({"Q:┏━━┓", "Q:┃　┃", "Q:┃　┃", "Q:┃　┃", "Q:┗━━┛"}));
    EXPECT_FALSE(ArtPost({"┏━━┓", "┃　┃", "Q:┃　┃", "┃　┃", "┗━━┛"}));
    // Once an art post, always: text after the art changes nothing.
    EXPECT_TRUE(ArtPost({"┏━━┓", "┃　┃", "┃　┃", "┃　┃", "┗━━┛", "Q:引用", "本文"}));
}

}  // namespace
