// The one converter between CP932 and UTF-8 (glibc iconv), used only at the edges.
//
// Showing (CP932 -> UTF-8) and typing (UTF-8 -> CP932) are not inverse: several codes show the
// same character (NEC row 13 and the NEC-selected IBM extensions repeat characters found
// elsewhere: 8790 and 81E0 are both ≒, EEE0 and FBFC both 髙), while typing gives each character
// its one preferred code. Where text that was shown comes back after editing, Utf8ToCp932Edited
// keeps the original bytes of what the user did not change.
#pragma once

#include <string>
#include <string_view>

#include "sjis/error.h"

namespace sjis {

class EConvertError : public EVelkError {
public:
    using EVelkError::EVelkError;
};

// CP932 text as UTF-8 for showing; never fails, always valid UTF-8. Read code by code, a code
// being a lead byte with a trail byte (0x40-0x7E, 0x80-0xFC), or one other byte:
// - a code with a character shows it, whichever of several codes it is (EEE0 and FBFC: 髙);
//   the user-defined codes F040-F9FC show as the private-use characters U+E000-U+E757;
// - a lead byte and a trail byte without a character show as one U+FFFD;
// - a lead byte at the end of the text or before any other byte, and a single byte without a
//   character (80, A0, FD-FF), show as one U+FFFD each; the byte after them is read anew.
std::string Cp932ToUtf8(std::string_view cp932);
// The same into out, whose buffer is kept for the next text.
void Cp932ToUtf8(std::string_view cp932, std::string& out);
// The length of the code at s[i] (i < s.size()) as Cp932ToUtf8 reads codes, and whether it is a
// character (what shows as U+FFFD is not).
size_t ReadCp932Code(std::string_view s, size_t i, bool& isCharacter);
// Decodes one UTF-8 sequence at s[i] (i < s.size()) into cp; returns its length, or 0 when it is
// malformed (overlong, surrogate, beyond U+10FFFF, cut short).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);
// UTF-8 text as CP932, every character as its preferred code (≒ 81E0, 髙 FBFC, ¬ 81CA, as
// iconv gives them). Raises EConvertError for malformed UTF-8 or a character without a CP932
// form (U+FFFD among them).
std::string Utf8ToCp932(std::string_view utf8);
// Text shown as Cp932ToUtf8(originalCp932) and then edited, back as CP932: the longest head and
// then the longest tail of whole codes that still show unchanged keep their original bytes; what
// lies between is converted as Utf8ToCp932 does. So Utf8ToCp932Edited(Cp932ToUtf8(s), s) == s
// for any bytes s. Raises as Utf8ToCp932 does, and also when a kept lone lead byte would take
// the byte after it as its trail byte (the U+FFFD it shows cannot be kept there).
std::string Utf8ToCp932Edited(std::string_view editedUtf8, std::string_view originalCp932);
// The code that shows as cp and that cp converts back to: one or two bytes, or empty when there
// is none (no code shows as cp, or cp is typed as a code that shows another character, as ¥
// U+00A5 becomes 5C, which shows as a backslash).
std::string Cp932CodeOf(char32_t cp);

// A CP932 text written in UTF-8 in the source; converted once where it is defined, so callers
// hold the CP932 bytes. Used for the system's fixed messages and captions.
std::string Cp932(std::string_view utf8);

}  // namespace sjis

// Defines `const std::string& name()`: a fixed text of the system, written in UTF-8 here and
// converted to CP932 once, on first use.
#define VELK_CP932_TEXT(name, utf8)                               \
    const std::string& name() {                                   \
        static const std::string cp932Text = ::sjis::Cp932(utf8); \
        return cp932Text;                                         \
    }
