// The built-in fuzzy character dictionary: letters, digits, symbols and kana in all the widths
// and spellings a user may type for them.
//
// Words are written here in UTF-8 and converted to CP932 once, when the dictionary is first used;
// a word without a CP932 form raises there instead of silently leaving the dictionary. Runs of
// groups that follow one pattern (the alphabet, most of the kana rows) are written as parallel
// rows of characters, one row per form.
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "regex/preprocessor.h"
#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace {

void AddGroup(TREDictionary& dic, std::initializer_list<std::string_view> words) {
    TREDictionaryGroup group;
    group.reserve(words.size());
    for (std::string_view w : words) group.push_back(sjis::Cp932(w));
    dic.push_back(std::move(group));
}

std::vector<std::string> SplitCharacters(const std::string& cp932) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < cp932.size();) {
        const size_t len = sjis::IsLeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        chars.push_back(cp932.substr(i, len));
        i += len;
    }
    return chars;
}

// Adds one group per character position of the rows: group k holds the k-th character of each
// row, in row order.
void AddParallel(TREDictionary& dic, std::initializer_list<std::string_view> rows) {
    std::vector<std::vector<std::string>> forms;
    for (std::string_view row : rows) forms.push_back(SplitCharacters(sjis::Cp932(row)));
    for (const auto& form : forms) {
        if (form.size() != forms.front().size()) {
            throw std::logic_error("fuzzy dictionary: parallel rows differ in length");
        }
    }
    for (size_t k = 0; k < forms.front().size(); ++k) {
        TREDictionaryGroup group;
        for (const auto& form : forms) group.push_back(form[k]);
        dic.push_back(std::move(group));
    }
}

TREDictionary BuildFuzzyCharDic() {
    TREDictionary d;
    d.reserve(145);

    AddParallel(d, {"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ",
                    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ",
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"});

    AddGroup(d, {"0", "０", "零"});
    AddGroup(d, {"1", "１", "一", "①", "Ⅰ", "壱"});
    AddGroup(d, {"2", "２", "二", "②", "Ⅱ", "弐"});
    AddGroup(d, {"3", "３", "三", "③", "Ⅲ", "参"});
    AddGroup(d, {"4", "４", "四", "④", "Ⅳ"});
    AddGroup(d, {"5", "５", "五", "⑤", "Ⅴ", "伍"});
    AddGroup(d, {"6", "６", "六", "⑥", "Ⅵ"});
    AddGroup(d, {"7", "７", "七", "⑦", "Ⅶ"});
    AddGroup(d, {"8", "８", "八", "⑧", "Ⅷ"});
    AddGroup(d, {"9", "９", "九", "⑨", "Ⅸ"});

    AddGroup(d, {"\u3000", " "});
    AddGroup(d, {"!", "！"});
    AddGroup(d, {"\"", "”"});
    AddGroup(d, {"#", "＃"});
    AddGroup(d, {"$", "＄"});
    AddGroup(d, {"%", "％"});
    AddGroup(d, {"&", "＆"});
    AddGroup(d, {"'", "’"});
    AddGroup(d, {"(", "（"});
    AddGroup(d, {")", "）"});
    AddGroup(d, {"*", "＊"});
    AddGroup(d, {"+", "＋"});
    // The long-vowel mark, wave dash and half-width bar come before the hyphen group so that a
    // typed long-vowel mark does not also match hyphens.
    AddGroup(d, {"ー", "～", "ｰ"});
    AddGroup(d, {"-", "ー", "－", "～", "ｰ"});
    AddGroup(d, {"･", "・"});
    AddGroup(d, {"/", "／"});
    AddGroup(d, {":", "："});
    AddGroup(d, {";", "；"});
    AddGroup(d, {"<", "＜"});
    AddGroup(d, {"=", "＝"});
    AddGroup(d, {">", "＞"});
    AddGroup(d, {"?", "？"});
    AddGroup(d, {"@", "＠"});
    AddGroup(d, {"[", "［", "〔"});
    AddGroup(d, {"\\", "￥"});
    AddGroup(d, {"]", "］", "〕"});
    AddGroup(d, {"^", "＾"});
    AddGroup(d, {"_", "＿"});
    AddGroup(d, {"{", "｛"});
    AddGroup(d, {"|", "｜"});
    AddGroup(d, {"}", "｝"});
    AddGroup(d, {"~", "￣"});
    AddGroup(d, {",", "､", "、", "，"});
    AddGroup(d, {"｡", ".", "。", "．"});
    AddGroup(d, {"「", "『", "｢"});
    AddGroup(d, {"」", "』", "｣"});

    // Voiced kana: precomposed, half-width with its separate mark, and the full-width base
    // followed by the spacing voiced mark.
    AddGroup(d, {"ん", "ン", "ﾝ"});
    AddGroup(d, {"が", "ガ", "ｶﾞ", "か゛", "カ゛"});
    AddGroup(d, {"ぎ", "ギ", "ｷﾞ", "き゛", "キ゛"});
    AddGroup(d, {"ぐ", "グ", "ｸﾞ", "く゛", "ク゛"});
    AddGroup(d, {"げ", "ゲ", "ｹﾞ", "け゛", "ケ゛"});
    AddGroup(d, {"ご", "ゴ", "ｺﾞ", "こ゛", "コ゛"});
    AddGroup(d, {"ざ", "ザ", "ｻﾞ", "さ゛", "サ゛"});
    AddGroup(d, {"じ", "ジ", "ｼﾞ", "し゛", "シ゛", "ぢ", "ヂ", "ﾁﾞ", "ち゛", "チ゛"});
    AddGroup(d, {"ず", "ズ", "ｽﾞ", "す゛", "ス゛", "づ", "ヅ", "ﾂﾞ", "つ゛", "ツ゛"});
    AddGroup(d, {"ぜ", "ゼ", "ｾﾞ", "せ゛", "セ゛"});
    AddGroup(d, {"ぞ", "ゾ", "ｿﾞ", "そ゛", "ソ゛"});
    AddGroup(d, {"だ", "ダ", "ﾀﾞ", "た゛", "タ゛"});
    AddGroup(d, {"で", "デ", "ﾃﾞ", "て゛", "テ゛"});
    AddGroup(d, {"ど", "ド", "ﾄﾞ", "と゛", "ト゛"});
    AddGroup(d, {"ば", "バ", "ﾊﾞ", "は゛", "ハ゛", "ヴァ", "う゛ぁ", "ウ゛ァ", "ｳﾞｧ"});
    AddGroup(d, {"び", "ビ", "ﾋﾞ", "ひ゛", "ヒ゛", "ヴィ", "う゛ぃ", "ウ゛ィ", "ｳﾞｨ"});
    AddGroup(d, {"ぶ", "ブ", "ﾌﾞ", "ふ゛", "フ゛", "ヴ", "ウ゛", "う゛", "ｳﾞ"});
    AddGroup(d, {"べ", "ベ", "ﾍﾞ", "へ゛", "ヘ゛", "ヴェ", "う゛ぇ", "ウ゛ェ", "ｳﾞｪ"});
    AddGroup(d, {"ぼ", "ボ", "ﾎﾞ", "ほ゛", "ホ゛", "ヴォ", "う゛ぉ", "ウ゛ォ", "ｳﾞｫ"});
    AddGroup(d, {"ぱ", "パ", "ﾊﾟ", "は゜", "ハ゜"});
    AddGroup(d, {"ぴ", "ピ", "ﾋﾟ", "ひ゜", "ヒ゜"});
    AddGroup(d, {"ぷ", "プ", "ﾌﾟ", "ふ゜", "フ゜"});
    AddGroup(d, {"ぺ", "ペ", "ﾍﾟ", "へ゜", "ヘ゜"});
    AddGroup(d, {"ぽ", "ポ", "ﾎﾟ", "ほ゜", "ホ゜"});

    // Plain kana: hiragana, katakana, half-width katakana, then the small forms where they exist.
    AddGroup(d, {"あ", "ア", "ｱ", "ぁ", "ァ", "ｧ"});
    AddGroup(d, {"い", "イ", "ｲ", "ぃ", "ィ", "ｨ"});
    AddGroup(d, {"う", "ウ", "ｳ", "ぅ", "ゥ", "ｩ"});
    AddGroup(d, {"え", "エ", "ｴ", "ぇ", "ェ", "ｪ"});
    AddGroup(d, {"お", "オ", "ｵ", "ぉ", "ォ", "ｫ"});
    AddParallel(d, {"かきくけこさしすせそたち", "カキクケコサシスセソタチ", "ｶｷｸｹｺｻｼｽｾｿﾀﾁ"});
    AddGroup(d, {"つ", "ツ", "ﾂ", "っ", "ッ", "ｯ"});
    AddParallel(d, {"てとなにぬねのはひふへほまみむめも", "テトナニヌネノハヒフヘホマミムメモ",
                    "ﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓ"});
    AddGroup(d, {"や", "ヤ", "ﾔ", "ゃ", "ャ", "ｬ"});
    AddGroup(d, {"ゆ", "ユ", "ﾕ", "ゅ", "ュ", "ｭ"});
    AddGroup(d, {"よ", "ヨ", "ﾖ", "ょ", "ョ", "ｮ"});
    AddParallel(d, {"らりるれろ", "ラリルレロ", "ﾗﾘﾙﾚﾛ"});
    AddGroup(d, {"わ", "ワ", "ﾜ", "うぁ", "ウァ", "ｳｧ"});
    AddGroup(d, {"ヰ", "ゐ", "うぃ", "ウィ", "ｳｨ"});
    AddGroup(d, {"ヱ", "ゑ", "うぇ", "ウェ", "ｳｪ"});
    AddGroup(d, {"を", "ヲ", "ｦ", "うぉ", "ウォ", "ｳｫ"});
    AddGroup(d, {"ﾞ", "゛"});
    AddGroup(d, {"ﾟ", "゜"});
    return d;
}

}  // namespace

const TREDictionary& FuzzyCharDic() {
    static const TREDictionary dictionary = BuildFuzzyCharDic();
    return dictionary;
}
