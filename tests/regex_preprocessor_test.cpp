// Dictionary expansion of patterns and the built-in fuzzy character dictionary.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "regex/preprocessor.h"
#include "sjis/convert.h"

namespace {

using sjis::Cp932;
using sjis::Cp932ToUtf8;

struct ExpandCase {
    const char* pattern;  // UTF-8
    const char* expected;
};

// Runs the preprocessor the way the pattern component does: fuzzy dictionary registered, then
// the given switches and dictionaries. Returns the output as UTF-8 for readable failures.
std::string Expand(const std::string& utf8, bool fuzzy, bool synonym = false,
                   std::vector<const TREDictionary*> synonyms = {}) {
    TREPreProcessor pp;
    pp.FuzzyCharDics.push_back(&FuzzyCharDic());
    pp.SynonymDics = std::move(synonyms);
    pp.UseFuzzyCharDic = fuzzy;
    pp.UseSynonymDic = synonym;
    pp.SetSource(Cp932(utf8));
    pp.Process();
    return Cp932ToUtf8(pp.Output());
}

std::vector<std::string> Words(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* w : utf8) out.push_back(Cp932(w));
    return out;
}

TEST(RegexPreProcessor, FuzzyExpansion) {
    const ExpandCase cases[] = {
        {"ab", "(Ａ|ａ|A|a)(Ｂ|ｂ|B|b)"},
        {"x+", "(Ｘ|ｘ|X|x)+"},
        {"", ""},
        // Operators, groups and anchors are copied; only the literals around them expand.
        {"^a*|(b)?.$", "^(Ａ|ａ|A|a)*|((Ｂ|ｂ|B|b))?.$"},
        {"()", "()"},
        // Literals inside a class, plain or negated, are never expanded; after it they are.
        {"[ab]", "[ab]"},
        {"[^ab]", "[^ab]"},
        {"[a-c\\]]x", "[a-c\\]](Ｘ|ｘ|X|x)"},
        // Escapes are looked up by the code they stand for.
        {"\\a", "(Ａ|ａ|A|a)"},
        {"\\x41", "(Ａ|ａ|A|a)"},
        {"\\101", "(Ａ|ａ|A|a)"},
        // A miss copies the token as written, escapes included.
        {"\\n", "\\n"},
        {"表\\表", "表\\表"},
        // The first group that has the word wins, not the one with the longest word.
        {"-", "(-|ー|－|～|ｰ)"},
        {"ー", "(ー|～|ｰ)"},
        {"～", "(ー|～|ｰ)"},
        {"ﾞ", "(ﾞ|゛)"},
        {"う", "(う|ウ|ｳ|ぅ|ゥ|ｩ)"},
        {"うぁ", "(う|ウ|ｳ|ぅ|ゥ|ｩ)(あ|ア|ｱ|ぁ|ァ|ｧ)"},
        // Words of several characters.
        {"ｶﾞ", "(が|ガ|ｶﾞ|か゛|カ゛)"},
        {"か゛", "(が|ガ|ｶﾞ|か゛|カ゛)"},
        {"ヴァ", "(ば|バ|ﾊﾞ|は゛|ハ゛|ヴァ|う゛ぁ|ウ゛ァ|ｳﾞｧ)"},
        // A word may not reach past the end of its run of characters.
        {"ヴ|ァ", "(ぶ|ブ|ﾌﾞ|ふ゛|フ゛|ヴ|ウ゛|う゛|ｳﾞ)|(あ|ア|ｱ|ぁ|ァ|ｧ)"},
        {"ｶ+ﾞ", "(か|カ|ｶ)+(ﾞ|゛)"},
        // Double-byte characters whose second byte is 0x5C, '[' or '|' stay whole.
        {"表*", "表*"},
        {"ソ", "(そ|ソ|ｿ)"},
        {"Ⅸ", "(9|９|九|⑨|Ⅸ)"},
        {"－", "(-|ー|－|～|ｰ)"},
        {" ", "(\u3000| )"},
        // Words that are metacharacters are escaped in the alternation.
        {"\\(", "(\\(|（)"},
        {"\\)", "(\\)|）)"},
        {"\\.", "(｡|\\.|。|．)"},
        {"\\|", "(\\||｜)"},
        {"\\\\", "(\\\\|￥)"},
        {"\\[\\]", "(\\[|［|〔)(\\]|］|〕)"},
        {"\\^\\$", "(\\^|＾)(\\$|＄)"},
        {"\\*\\+\\?", "(\\*|＊)(\\+|＋)(\\?|？)"},
        {"{-}", "({|｛)(-|ー|－|～|ｰ)(}|｝)"},
    };
    for (const ExpandCase& c : cases) {
        EXPECT_EQ(Expand(c.pattern, true), c.expected) << c.pattern;
    }
}

TEST(RegexPreProcessor, BothSwitchesOffPassesPatternUnscanned) {
    // Malformed patterns included: nothing scans them here.
    for (const char* p : {"ab", "x+", "[abc", "a\\", "[z-a]", "\\x"}) {
        TREPreProcessor pp(Cp932(p));
        pp.FuzzyCharDics.push_back(&FuzzyCharDic());
        pp.Process();
        EXPECT_EQ(pp.Output(), Cp932(p)) << p;
        EXPECT_TRUE(pp.Tokens().empty()) << p;
    }
    // A lone lead byte at the end would be a scanner error.
    TREPreProcessor pp(std::string("a\x82"));
    pp.Process();
    EXPECT_EQ(pp.Output(), "a\x82");
}

TEST(RegexPreProcessor, ScannerErrorsRaisedWithASwitchOn) {
    struct Case {
        std::string pattern;  // CP932
        const std::string& message;
        uint16_t errorPos;
    } cases[] = {
        {"[abc", re_msg::NeedRightBracket(), 5},        // past the end
        {"ab\\", re_msg::NeedCharAfterBackslash(), 4},  // past the end
        {"[z-a]", re_msg::BadRange(), 5},               // after the upper end
        {"\\xg", re_msg::BadHex(), 3},                  // the `g` given back
        {"\\200000", re_msg::BadOctal(), 8},            // after the sixth digit
        {"a\x82", re_msg::BadDoubleByte(), 2},
    };
    for (bool synonym : {false, true}) {
        for (const Case& c : cases) {
            TREPreProcessor pp(c.pattern);
            pp.FuzzyCharDics.push_back(&FuzzyCharDic());
            pp.UseFuzzyCharDic = !synonym;
            pp.UseSynonymDic = synonym;
            try {
                pp.Process();
                ADD_FAILURE() << "no error for " << c.pattern;
            } catch (const ERegExpParser& e) {
                EXPECT_EQ(e.Message(), c.message) << c.pattern;
                EXPECT_EQ(e.ErrorPos, c.errorPos) << c.pattern;
            }
        }
    }
}

TEST(RegexPreProcessor, ReusedAfterAnErrorInsideAClass) {
    TREPreProcessor pp;
    pp.FuzzyCharDics.push_back(&FuzzyCharDic());
    pp.UseFuzzyCharDic = true;
    pp.SetSource("[ab");
    EXPECT_THROW(pp.Process(), ERegExpParser);
    pp.SetSource("a]b");
    pp.Process();
    EXPECT_EQ(Cp932ToUtf8(pp.Output()), "(Ａ|ａ|A|a)](Ｂ|ｂ|B|b)");
}

TEST(RegexPreProcessor, TokenRecordsSpanTheSourceAsWritten) {
    TREPreProcessor pp(Cp932("表[b-c]\\x41+"));
    pp.UseFuzzyCharDic = true;  // no dictionary registered: everything is copied
    pp.Process();
    const std::vector<TRETokenRecord> expected = {
        {tk_Char, 0x955C, 0, 1, 3}, {tk_LBra, '[', 0, 3, 4},   {tk_Range, 'b', 'c', 4, 7},
        {tk_RBra, ']', 0, 7, 8},    {tk_Char, 0x41, 0, 8, 12}, {tk_Plus, '+', 0, 12, 13},
        {tk_End, 0, 0, 0, 0},
    };
    ASSERT_EQ(pp.Tokens().size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        const TRETokenRecord& got = pp.Tokens()[n];
        EXPECT_EQ(got.Kind, expected[n].Kind) << n;
        EXPECT_EQ(got.Code, expected[n].Code) << n;
        EXPECT_EQ(got.Start, expected[n].Start) << n;
        EXPECT_EQ(got.End, expected[n].End) << n;
        if (got.Kind == tk_Range) {
            EXPECT_EQ(got.CodeHigh, expected[n].CodeHigh) << n;
        }
    }
    EXPECT_EQ(pp.Output(), Cp932("表[b-c]\\x41+"));
}

TEST(RegexPreProcessor, SynonymLookupRules) {
    const TREDictionary first = {
        {Cp932("ab"), Cp932("x")},
        {Cp932("abc"), Cp932("y")},  // never reached from "abc": "ab" comes first
        {Cp932(""), Cp932("z")},     // the empty word never matches, but is listed
        {Cp932("a.b"), Cp932("C++")},
        {Cp932("猫"), Cp932("ねこ")},
    };
    const TREDictionary second = {{Cp932("x"), Cp932("first-wins")}, {Cp932("q"), Cp932("r")}};
    const std::vector<const TREDictionary*> dics = {&first, &second};
    const ExpandCase cases[] = {
        {"abc", "(ab|x)c"},
        {"xq", "(ab|x)(q|r)"},
        {"z", "(|z)"},
        {"a", "a"},                    // word longer than the run
        {"a(b)", "a(b)"},              // word split by a group
        {"a\\.b", "(a\\.b|C\\+\\+)"},  // escaped dot matched by code, written escaped
        {"a.b", "a.b"},                // a real dot is an operator, not the character
        {"[ab]", "[ab]"},
        {"猫です", "(猫|ねこ)です"},
    };
    for (const ExpandCase& c : cases) {
        EXPECT_EQ(Expand(c.pattern, false, true, dics), c.expected) << c.pattern;
    }
}

TEST(RegexPreProcessor, FuzzyExpansionWorksOnSynonymOutput) {
    const TREDictionary cats = {{Cp932("猫"), Cp932("ねこ")}};
    EXPECT_EQ(Expand("猫", true, true, {&cats}), "(猫|(ね|ネ|ﾈ)(こ|コ|ｺ))");
    // Synonyms on but none registered: the fuzzy pass still sees the whole pattern.
    EXPECT_EQ(Expand("a", true, true), "(Ａ|ａ|A|a)");
}

TEST(RegexPreProcessor, ReplacementHoldsTheLastHit) {
    TREPreProcessor pp(Cp932("a表b"));
    pp.FuzzyCharDics.push_back(&FuzzyCharDic());
    pp.UseFuzzyCharDic = true;
    EXPECT_EQ(pp.Replacement(), "");
    pp.Process();
    EXPECT_EQ(Cp932ToUtf8(pp.Replacement()), "(Ｂ|ｂ|B|b)");
}

TEST(FuzzyCharDictionary, BuiltOnceWith145DistinctNonEmptyGroups) {
    const TREDictionary& dic = FuzzyCharDic();
    EXPECT_EQ(&dic, &FuzzyCharDic());
    ASSERT_EQ(dic.size(), 145u);
    for (size_t g = 0; g < dic.size(); ++g) {
        ASSERT_FALSE(dic[g].empty()) << g + 1;
        std::set<std::string> seen;
        for (const std::string& w : dic[g]) {
            EXPECT_FALSE(w.empty()) << g + 1;
            EXPECT_TRUE(seen.insert(w).second) << "repeated word in group " << g + 1;
        }
    }
}

TEST(FuzzyCharDictionary, AlphabetGroupsInAllFourForms) {
    const TREDictionary& dic = FuzzyCharDic();
    ASSERT_GE(dic.size(), 26u);
    for (int k = 0; k < 26; ++k) {
        // Full-width capitals are 0x8260.., full-width smalls 0x8281..
        const std::vector<std::string> expected = {
            {'\x82', static_cast<char>(0x60 + k)},
            {'\x82', static_cast<char>(0x81 + k)},
            std::string(1, static_cast<char>('A' + k)),
            std::string(1, static_cast<char>('a' + k)),
        };
        EXPECT_EQ(dic[k], expected) << static_cast<char>('A' + k);
    }
}

TEST(FuzzyCharDictionary, GroupsHoldTheirWordsInOrder) {
    struct Case {
        size_t group;  // 1-based
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {1, Words({"Ａ", "ａ", "A", "a"})},
        {26, Words({"Ｚ", "ｚ", "Z", "z"})},
        {27, Words({"0", "０", "零"})},
        {28, Words({"1", "１", "一", "①", "Ⅰ", "壱"})},
        {29, Words({"2", "２", "二", "②", "Ⅱ", "弐"})},
        {30, Words({"3", "３", "三", "③", "Ⅲ", "参"})},
        {31, Words({"4", "４", "四", "④", "Ⅳ"})},
        {32, Words({"5", "５", "五", "⑤", "Ⅴ", "伍"})},
        {33, Words({"6", "６", "六", "⑥", "Ⅵ"})},
        {34, Words({"7", "７", "七", "⑦", "Ⅶ"})},
        {35, Words({"8", "８", "八", "⑧", "Ⅷ"})},
        {36, Words({"9", "９", "九", "⑨", "Ⅸ"})},
        {37, Words({"\u3000", " "})},
        {39, Words({"\"", "”"})},
        {44, Words({"'", "’"})},
        {49, Words({"ー", "～", "ｰ"})},
        {50, Words({"-", "ー", "－", "～", "ｰ"})},
        {51, Words({"･", "・"})},
        {59, Words({"@", "＠"})},
        {61, Words({"\\", "￥"})},
        {66, Words({"|", "｜"})},
        {68, Words({"~", "￣"})},
        {69, Words({",", "､", "、", "，"})},
        {70, Words({"｡", ".", "。", "．"})},
        {71, Words({"「", "『", "｢"})},
        {73, Words({"ん", "ン", "ﾝ"})},
        {74, Words({"が", "ガ", "ｶﾞ", "か゛", "カ゛"})},
        {80, Words({"じ", "ジ", "ｼﾞ", "し゛", "シ゛", "ぢ", "ヂ", "ﾁﾞ", "ち゛", "チ゛"})},
        {87, Words({"ば", "バ", "ﾊﾞ", "は゛", "ハ゛", "ヴァ", "う゛ぁ", "ウ゛ァ", "ｳﾞｧ"})},
        {89, Words({"ぶ", "ブ", "ﾌﾞ", "ふ゛", "フ゛", "ヴ", "ウ゛", "う゛", "ｳﾞ"})},
        {96, Words({"ぽ", "ポ", "ﾎﾟ", "ほ゜", "ホ゜"})},
        {101, Words({"お", "オ", "ｵ", "ぉ", "ォ", "ｫ"})},
        {102, Words({"か", "カ", "ｶ"})},
        {113, Words({"ち", "チ", "ﾁ"})},
        {114, Words({"つ", "ツ", "ﾂ", "っ", "ッ", "ｯ"})},
        {115, Words({"て", "テ", "ﾃ"})},
        {131, Words({"も", "モ", "ﾓ"})},
        {132, Words({"や", "ヤ", "ﾔ", "ゃ", "ャ", "ｬ"})},
        {134, Words({"よ", "ヨ", "ﾖ", "ょ", "ョ", "ｮ"})},
        {135, Words({"ら", "ラ", "ﾗ"})},
        {139, Words({"ろ", "ロ", "ﾛ"})},
        {140, Words({"わ", "ワ", "ﾜ", "うぁ", "ウァ", "ｳｧ"})},
        {141, Words({"ヰ", "ゐ", "うぃ", "ウィ", "ｳｨ"})},
        {142, Words({"ヱ", "ゑ", "うぇ", "ウェ", "ｳｪ"})},
        {143, Words({"を", "ヲ", "ｦ", "うぉ", "ウォ", "ｳｫ"})},
        {144, Words({"ﾞ", "゛"})},
        {145, Words({"ﾟ", "゜"})},
    };
    const TREDictionary& dic = FuzzyCharDic();
    ASSERT_EQ(dic.size(), 145u);
    for (const Case& c : cases) {
        EXPECT_EQ(dic[c.group - 1], c.words) << "group " << c.group;
    }
}

TEST(FuzzyCharDictionary, LookalikeCharactersHaveTheirOwnCodes) {
    const TREDictionary& dic = FuzzyCharDic();
    ASSERT_EQ(dic.size(), 145u);
    // Long-vowel mark, wave dash, half-width bar; then hyphen and full-width minus.
    EXPECT_EQ(dic[48], (std::vector<std::string>{"\x81\x5B", "\x81\x60", "\xB0"}));
    EXPECT_EQ(dic[49][0], "-");
    EXPECT_EQ(dic[49][2], "\x81\x7C");
    // Half-width voiced forms are two single-byte characters; the full-width mark is 0x814A.
    EXPECT_EQ(dic[73][2], "\xB6\xDE");
    EXPECT_EQ(dic[73][3], "\x82\xA9\x81\x4A");
    EXPECT_EQ(dic[143], (std::vector<std::string>{"\xDE", "\x81\x4A"}));
    EXPECT_EQ(dic[144], (std::vector<std::string>{"\xDF", "\x81\x4B"}));
    EXPECT_EQ(dic[60][1], "\x81\x8F");  // yen sign
}

}  // namespace
