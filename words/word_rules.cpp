/*
 * Decides which analysed tokens are words. KeptWord first filters by part of speech through
 * KeptPartOfSpeech, then takes the base form or, when that is empty, the surface. It drops the
 * result when HiraganaOrSymbol finds it is one lone hiragana or has no word character at all.
 */
#include "words/word_rules.h"

#include "sjis/convert.h"
#include "words/characters.h"

namespace words {
namespace {

// One hiragana or a symbol, as the header says.
bool HiraganaOrSymbol(std::string_view text) {
    char32_t first = 0;
    size_t count = 0;
    bool wordCharacter = false;
    for (size_t i = 0; i < text.size(); ++count) {
        char32_t c = 0;
        const size_t n = sjis::DecodeUtf8(text, i, c);
        // A byte that does not decode counts as one U+FFFD character and moves on by one byte, so
        // the loop always advances and broken text still gets a character count.
        if (n == 0) c = 0xFFFD;
        if (count == 0) first = c;
        wordCharacter = wordCharacter || IsWordCharacter(c);
        i += n == 0 ? 1 : n;
    }
    if (!wordCharacter) return true;
    return count == 1 && !IsKanji(first) && !IsKatakana(first) && !IsDigit(first);
}

}  // namespace

bool KeptPartOfSpeech(std::string_view pos1, std::string_view pos2) {
    if (pos1 == "名詞")
        return pos2 != "数" && pos2 != "非自立" && pos2 != "代名詞" && pos2 != "接尾";
    if (pos1 == "動詞" || pos1 == "形容詞") return pos2 == "自立";
    return pos1 == "感動詞";
}

std::string_view KeptWord(const TToken& token) {
    if (!KeptPartOfSpeech(token.Pos1, token.Pos2)) return {};
    const std::string_view word = token.Base.empty() ? token.Surface : token.Base;
    if (word.empty() || HiraganaOrSymbol(word)) return {};
    return word;
}

}  // namespace words
