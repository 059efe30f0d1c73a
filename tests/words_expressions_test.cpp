// Expressions of a line, on a table of real-looking lines: laughter, kaomoji (and brackets that
// are none), questions and exclamations.
#include <gtest/gtest.h>

#include <string>

#include "words/characters.h"
#include "words/expressions.h"

namespace {

struct TCase {
    const char* line;
    int laughs, kaomoji, questions, exclamations;
};

TEST(WordsExpressions, TableOfLines) {
    const TCase cases[] = {
        // Laughter.
        {"それは面白い(笑)", 1, 0, 0, 0},
        {"それは面白い（笑）", 1, 0, 0, 0},
        {"（爆笑）もう一度", 1, 0, 0, 0},
        {"なるほど( 苦笑 )", 1, 0, 0, 0},
        {"面白いｗｗｗ", 1, 0, 0, 0},
        {"面白いwww。次の話", 1, 0, 0, 0},
        {"ｗ", 1, 0, 0, 0},
        {"そうだね笑", 1, 0, 0, 0},
        {"藁", 1, 0, 0, 0},
        {"笑ｗｗ それから", 1, 0, 0, 0},
        {"笑顔で笑う", 0, 0, 0, 0},
        {"ｗｗｗそれで", 0, 0, 0, 0},
        {"I know", 0, 0, 0, 0},
        {"http://www.example.jp/", 0, 0, 0, 0},
        {"see the new", 0, 0, 0, 0},
        {"(笑い)", 0, 0, 0, 0},
        // Kaomoji.
        {"よろしく(^^)", 0, 1, 0, 0},
        {"すみません(^_^;)", 0, 1, 0, 0},
        {"悲しい(T_T)", 0, 1, 0, 0},
        {"ごめんなさいm(_ _)m", 0, 1, 0, 0},
        {"やった(^o^)/", 0, 1, 0, 0},
        {"(;_;)", 0, 1, 0, 0},
        {"（＾＿＾）", 0, 1, 0, 0},
        {"(´・ω・`)", 0, 1, 0, 0},
        {"((((；ﾟДﾟ))))", 0, 1, 0, 0},
        {"そうですね(^^;", 0, 1, 0, 0},
        {"(^^; それで", 0, 1, 0, 0},
        {"(^^)(^^)", 0, 2, 0, 0},
        {"(・・?)", 0, 1, 0, 0},
        // Brackets that are no kaomoji.
        {"(1) 最初に", 0, 0, 0, 0},
        {"（注）以下同様", 0, 0, 0, 0},
        {"(a) と (b)", 0, 0, 0, 0},
        {"以下略(ry)", 0, 0, 0, 0},
        {"(…)", 0, 0, 0, 0},
        {"（※）", 0, 0, 0, 0},
        {"( )", 0, 0, 0, 0},
        {"(・・・なんて)", 0, 0, 0, 0},
        {"(→次へ)", 0, 0, 0, 0},
        // Questions and exclamations.
        {"本当？", 0, 0, 1, 0},
        {"本当?", 0, 0, 1, 0},
        {"何？本当？", 0, 0, 2, 0},
        {"すごい！！", 0, 0, 0, 1},
        {"えっ！？", 0, 0, 1, 1},
        {"(?)", 0, 0, 1, 0},
        {"index.cgi?id=3", 0, 0, 0, 0},
        {"if (a!=b)", 0, 0, 0, 0},
        {"本当？(^^)", 0, 1, 1, 0},
        {"最高！(笑)", 1, 0, 0, 1},
        {"", 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        std::u32string codes;
        words::DecodeText(c.line, codes);
        words::TExpressions found;
        words::CountExpressions(codes, found);
        const words::TExpressions want{c.laughs, c.kaomoji, c.questions, c.exclamations};
        EXPECT_EQ(found, want) << c.line << ": laughs " << found.Laughs << ", kaomoji "
                               << found.Kaomoji << ", questions " << found.Questions
                               << ", exclamations " << found.Exclamations;
    }
}

// Code points of UTF-8 as the expressions read them: a malformed byte is one U+FFFD, whatever
// kind of sequence it begins.
TEST(WordsExpressions, TextAsCodePoints) {
    const struct {
        std::string utf8;
        std::u32string codes;
    } cases[] = {
        {"aあｗ（笑）", U"aあｗ（笑）"},
        {"\xEF\xBF\xBD\xEE\x80\x80", U"\uFFFD\uE000"},
        {"é𠀋", U"é𠀋"},
        {"\xE3\x81", U"\uFFFD\uFFFD"},  // cut short
        {"\xE3\x81"
         "a",
         U"\uFFFD\uFFFDa"},                       // cut short before ASCII
        {"\xEF\xBC\xC3\xA9", U"\uFFFD\uFFFDé"},   // a lead byte where a trail should be
        {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xE3\x81\x82\x82", U"あ\uFFFD"},        // a stray trail byte
    };
    std::u32string codes = U"left from an earlier line";
    for (const auto& c : cases) {
        words::DecodeText(c.utf8, codes);
        EXPECT_TRUE(codes == c.codes) << c.utf8;
    }
}

}  // namespace
