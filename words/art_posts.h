// ASCII-art posts: a post whose body holds at least kArtLines consecutive art lines.
//
// An art line is a body line that is not quoted and whose characters (half-width spaces, TABs
// and other control bytes left out) are at least three quarters art characters, at least two of
// them symbols or box drawing. Art characters are, in CP932:
// - the full-width space 8140;
// - the symbols of rows 1 and 2 (8141-81FC) but the kana and kanji marks among them (ヽヾゝゞ
//   8152-8155, 仝々〆〇ー 8157-815B);
// - Greek and Cyrillic (839F-83F6, 8440-8491: the ω and Д of faces), box drawing (849F-84BE)
//   and NEC's row 13 (8740-879C: ①, ㈱, ∮ ...);
// - ASCII punctuation (21-2F, 3A-40, 5B-60, 7B-7E) and the half-width 。「」、・ﾞﾟ (A1-A5, DE, DF).
// Letters, digits, kana and kanji are text. A line without such characters (blank, or spaces
// only), a quoted line and a line of text break a run.
#pragma once

#include <cstddef>
#include <string_view>

namespace words {

inline constexpr int kArtLines = 5;

// Whether a body line (CP932, not quoted) is an art line.
bool IsArtLine(std::string_view cp932);

// Follows one post's body lines.
class TArtTracker {
public:
    void Begin() {
        run_ = 0;
        art_ = false;
    }
    // Each body line in order; quoted lines are never art lines.
    void Line(std::string_view cp932, bool quoted) {
        if (art_) return;
        run_ = !quoted && IsArtLine(cp932) ? run_ + 1 : 0;
        art_ = run_ >= kArtLines;
    }
    bool Art() const { return art_; }

private:
    int run_ = 0;
    bool art_ = false;
};

}  // namespace words
