// The one converter between CP932 and UTF-8 (glibc iconv), used only at the edges.
//
// CP932 -> UTF-8 never fails and never loses a byte: every character that converts to Unicode
// and back unchanged is written as that character; every other byte (a lone lead byte, an
// undefined code, the second of two codes that share one Unicode character) is written as the
// private-use character U+F700 + byte, which Utf8ToCp932 turns back into that byte. So
// Utf8ToCp932(Cp932ToUtf8(s)) == s for every byte string s.
//
// UTF-8 -> CP932 raises EConvertError for malformed UTF-8 or a character that has no CP932 form.
#pragma once

#include <string>
#include <string_view>

#include "sjis/error.h"

namespace sjis {

class EConvertError : public EVelkError {
public:
    using EVelkError::EVelkError;
};

// First code point of the escape block for unconvertible bytes.
inline constexpr char32_t kByteEscapeBase = 0xF700;

std::string Cp932ToUtf8(std::string_view cp932);
// Decodes one UTF-8 sequence at s[i] (i < s.size()) into cp; returns its length, or 0 when it is
// malformed (overlong, surrogate, beyond U+10FFFF, cut short).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);
std::string Utf8ToCp932(std::string_view utf8);

// A CP932 text written in UTF-8 in the source; converted once where it is defined, so callers
// hold the CP932 bytes. Used for the system's fixed messages and captions.
std::string Cp932(std::string_view utf8);

}  // namespace sjis

// Defines `const std::string& name()`: a fixed text of the system, written in UTF-8 here and
// converted to CP932 once, on first use.
#define VELK_CP932_TEXT(name, utf8)                             \
    const std::string& name() {                                 \
        static const std::string cp932Text = ::sjis::Cp932(utf8); \
        return cp932Text;                                       \
    }
