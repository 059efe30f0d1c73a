/*
 * Sorts each CP932 character of a body line into none, space, symbol or text and weighs the
 * counts: a lead byte with a trail byte goes through KindOfPair as one code, any other byte
 * through KindOfByte. Only IsArtLine is visible outside, and TArtTracker calls it once per
 * unquoted line.
 */
#include "words/art_posts.h"

#include "sjis/sjis.h"

namespace words {
namespace {

enum class TKind { None, Space, Symbol, Text };

TKind KindOfPair(unsigned code) {
    if (code == 0x8140) return TKind::Space;
    if (code >= 0x8141 && code <= 0x81FC) {
        if ((code >= 0x8152 && code <= 0x8155) || (code >= 0x8157 && code <= 0x815B))
            return TKind::Text;
        return TKind::Symbol;
    }
    if ((code >= 0x839F && code <= 0x83F6) || (code >= 0x8440 && code <= 0x8491) ||
        (code >= 0x849F && code <= 0x84BE) || (code >= 0x8740 && code <= 0x879C))
        return TKind::Symbol;
    return TKind::Text;
}

TKind KindOfByte(unsigned char b) {
    if (b <= 0x20 || b == 0x7F) return TKind::None;
    if ((b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
        (b >= 0x7B && b <= 0x7E) || (b >= 0xA1 && b <= 0xA5) || b == 0xDE || b == 0xDF)
        return TKind::Symbol;
    return TKind::Text;
}

}  // namespace

bool IsArtLine(std::string_view s) {
    size_t all = 0, art = 0, symbols = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        TKind kind;
        // A lead byte in the line's last position has no trail byte, so it is judged as a single
        // byte, and there any byte from 0x80 up that is not listed as a symbol is text.
        if (sjis::IsLeadByte(b) && i + 1 < s.size()) {
            kind = KindOfPair(b * 256u + static_cast<unsigned char>(s[i + 1]));
            i += 2;
        } else {
            kind = KindOfByte(b);
            ++i;
        }
        if (kind == TKind::None) continue;
        ++all;
        if (kind == TKind::Symbol) ++symbols;
        if (kind != TKind::Text) ++art;
    }
    return symbols >= 2 && 4 * art >= 3 * all;
}

}  // namespace words
