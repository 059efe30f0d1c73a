/*
 * Reads a line of code points once from its start. At an opening bracket it tries BracketedLaugh,
 * then Kaomoji; at a laugh character it takes the whole run of them; at a mark it takes the whole
 * run of marks. Whatever is taken is skipped as a unit, so nothing inside it is looked at again.
 * Nothing is shared between calls: the counts belong to the caller and are only added to.
 */
#include "words/expressions.h"

#include "words/characters.h"

namespace words {
namespace {

// When the face runs past this many characters, the scan stops there, and the face must then
// close, or its last character must be a blank.
constexpr size_t kFaceLength = 16;

bool IsOpen(char32_t c) {
    return c == U'(' || c == U'（';
}
bool IsClose(char32_t c) {
    return c == U')' || c == U'）';
}
bool IsW(char32_t c) {
    return c == U'w' || c == U'ｗ';
}
bool IsLaughCharacter(char32_t c) {
    return c == U'笑' || c == U'藁' || IsW(c);
}
bool IsMark(char32_t c) {
    return c == U'?' || c == U'？' || c == U'!' || c == U'！';
}

bool IsFaceCharacter(char32_t c) {
    if (IsOpen(c) || IsClose(c)) return false;
    if (c == U'ー' || c == U'ｰ' || c == U'ﾉ') return true;
    if (c == U'o' || c == U'O' || c == U'T' || c == U'x' || c == U'ｏ' || c == U'Ｏ' || c == U'Ｔ')
        return true;
    return !IsHiragana(c) && !IsKatakana(c) && !IsKanji(c) && !IsDigit(c) && !IsAsciiLetter(c) &&
           !IsFullWidthLetter(c);
}

bool IsEye(char32_t c) {
    static constexpr std::u32string_view kEyes = U"^＾;；・･´`｀゜ﾟ°TＴoｏ><＞＜≧≦￣_＿-－ω∀Дд∇▽⌒ε";
    return kEyes.find(c) != std::u32string_view::npos;
}

// What may follow a laugh that ends a sentence.
bool EndsSentence(char32_t c) {
    static constexpr std::u32string_view kEnds = U"。．、，！？!?…‥」』）)】〕〉》～〜ー・";
    return IsBlank(c) || IsOpen(c) || kEnds.find(c) != std::u32string_view::npos;
}

// The end of a bracketed laugh opened at `at`, or 0.
size_t BracketedLaugh(std::u32string_view s, size_t at) {
    size_t i = at + 1;
    while (i < s.size() && IsBlank(s[i])) ++i;
    const size_t begin = i;
    if (i < s.size() && IsW(s[i])) {
        while (i < s.size() && IsW(s[i])) ++i;
    } else {
        for (std::u32string_view word : {U"爆笑", U"苦笑", U"笑", U"藁"}) {
            if (s.substr(i, word.size()) == word) {
                i += word.size();
                break;
            }
        }
    }
    // Only blanks between the brackets, or something other than a laugh after them, leave i at
    // begin, so ( ) is no laugh.
    if (i == begin) return 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    // (笑顔) returns 0 because the character after 笑 is 顔, not a closing bracket.
    return i < s.size() && IsClose(s[i]) ? i + 1 : 0;
}

// The end of a kaomoji opened at `at`, or 0.
size_t Kaomoji(std::u32string_view s, size_t at) {
    size_t i = at + 1;
    while (i < s.size() && i - at - 1 < kFaceLength && IsFaceCharacter(s[i])) ++i;
    size_t end = i;  // after the face
    // With no closing bracket, a face at the line's end is kept. Before other text it is kept only
    // when its last character is a blank, as in (^^; それで. A bracket followed directly by a
    // non-face character fails, because s[i-1] is the bracket itself.
    if (i < s.size() && IsClose(s[i])) {
        end = i + 1;
    } else if (i < s.size()) {
        // Never closed: the face must end in blanks before what follows.
        if (!IsBlank(s[i - 1])) return 0;
    }
    // Blanks belong to the face but are not visible: (^^) has 2 visible characters and ^ as an
    // eye, (?) has 1 visible and no eye, and ( ) has none.
    size_t visible = 0;
    bool eye = false;
    for (size_t k = at + 1; k < i; ++k) {
        if (!IsBlank(s[k])) ++visible;
        eye = eye || IsEye(s[k]);
    }
    return visible >= 2 && eye ? end : 0;
}

}  // namespace

void CountExpressions(std::u32string_view s, TExpressions& counts) {
    for (size_t i = 0; i < s.size();) {
        const char32_t c = s[i];
        // Kana and kanji, most of a line, begin nothing but 笑 and 藁.
        if (c >= 0x3000 && c < 0xFF00 && c != U'笑' && c != U'藁') {
            ++i;
            continue;
        }
        if (IsOpen(c)) {
            if (const size_t end = BracketedLaugh(s, i); end != 0) {
                ++counts.Laughs;
                i = end;
            } else if (const size_t face = Kaomoji(s, i); face != 0) {
                ++counts.Kaomoji;
                i = face;
            } else {
                // When neither reading matches, only the bracket is passed, so a bracket later on
                // the line can still open a face.
                ++i;
            }
        } else if (IsLaughCharacter(c)) {
            size_t end = i;
            bool w = false;
            for (; end < s.size() && IsLaughCharacter(s[end]); ++end) w = w || IsW(s[end]);
            const bool ends = end == s.size() || EndsSentence(s[end]);
            // For know, the run is the final w: it ends the line, but follows o, so no laugh is
            // counted. For 面白いｗｗｗ it follows い and counts once.
            const bool inWord = w && i > 0 && (IsLetter(s[i - 1]) || IsDigit(s[i - 1]));
            if (ends && !inWord) ++counts.Laughs;
            i = end;
        } else if (IsMark(c)) {
            size_t end = i;
            bool question = false, exclamation = false;
            for (; end < s.size() && IsMark(s[end]); ++end) {
                question = question || s[end] == U'?' || s[end] == U'？';
                exclamation = exclamation || s[end] == U'!' || s[end] == U'！';
            }
            // At the line's end next is 0, which matches none of the code tests, so a final ？
            // counts.
            const char32_t next = end < s.size() ? s[end] : 0;
            const bool code = IsAsciiLetter(next) || IsDigit(next) || next == U'=' ||
                              next == U'&' || next == U'/' || next == U'.';
            if (!code) {
                counts.Questions += question;
                counts.Exclamations += exclamation;
            }
            i = end;
        } else {
            ++i;
        }
    }
}

}  // namespace words
