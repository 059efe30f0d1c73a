// What kind of character a code point is, as the word rules and the expressions read Japanese
// text: the scripts a word is written in, and everything else as symbols.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace words {

inline bool IsHiragana(char32_t c) {
    return c >= 0x3041 && c <= 0x309F;
}
// Full- and half-width katakana, the prolonged sound marks among them.
inline bool IsKatakana(char32_t c) {
    return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || c == 0x30FD || c == 0x30FE ||
           (c >= 0xFF66 && c <= 0xFF9D) || c == 0xFF70;
}
// The prolonged sound marks ー and ｰ: a kana's length, no letter of their own.
inline bool IsProlongedMark(char32_t c) {
    return c == 0x30FC || c == 0xFF70;
}
// Kanji, with 々 (repeat), 〆 and ヶ, which stand for kanji in words.
inline bool IsKanji(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF) || c == 0x3005 ||
           c == 0x3006 || c == 0x30F6;
}
inline bool IsAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsAsciiDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
inline bool IsFullWidthLetter(char32_t c) {
    return (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}
inline bool IsFullWidthDigit(char32_t c) {
    return c >= 0xFF10 && c <= 0xFF19;
}
// Latin letters (ASCII and full width), Greek and Cyrillic.
inline bool IsLetter(char32_t c) {
    return IsAsciiLetter(c) || IsFullWidthLetter(c) || (c >= 0x0391 && c <= 0x03C9) ||
           (c >= 0x0400 && c <= 0x04FF) ||
           (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7);
}
inline bool IsDigit(char32_t c) {
    return IsAsciiDigit(c) || IsFullWidthDigit(c);
}
// A character words are written in: kana, kanji, letters, digits. Everything else (punctuation,
// brackets, box drawing, arrows, ー alone, U+FFFD, 〓) is a symbol.
inline bool IsWordCharacter(char32_t c) {
    return IsHiragana(c) || (IsKatakana(c) && !IsProlongedMark(c)) || IsKanji(c) || IsLetter(c) ||
           IsDigit(c);
}
// Blanks: the half- and full-width space, TAB.
inline bool IsBlank(char32_t c) {
    return c == ' ' || c == 0x3000 || c == '\t';
}

// UTF-8 text as code points, a malformed byte as one U+FFFD.
void DecodeText(std::string_view utf8, std::u32string& out);

}  // namespace words
