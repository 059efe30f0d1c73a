// Which tokens are words, and what word each is.
//
// A token is kept when its part of speech is 名詞 (but not 数, 非自立, 代名詞 or 接尾), 動詞・自立,
// 形容詞・自立 or 感動詞, and it is not one hiragana nor a symbol. A symbol is one character that
// is no kanji, katakana or digit (a Latin, Greek or Cyrillic letter alone too: the dictionary
// itself tags a lone ｗ 記号,アルファベット, and kaomoji leave T, o and ω behind), or any token
// without a single character words are written in (MeCab makes runs such as ？(^^) or (_ one
// unknown noun). The word is the token's base form (原形), or its surface where the dictionary
// has none. What else is no word is for the stop list to say.
#pragma once

#include <string_view>

#include "words/analyser.h"

namespace words {

// Whether a token of this part of speech may be a word.
bool KeptPartOfSpeech(std::string_view pos1, std::string_view pos2);
// The word of a kept token, or empty.
std::string_view KeptWord(const TToken& token);

}  // namespace words
