// CP932 text rules of the browser: character-wise upper-casing, the `?` wildcard, trimming, line
// cutting, and the conversions between names on the disk, registry text and CP932.
//
// Every search for a single ASCII byte and every upper-casing walks CP932 characters, so the
// second byte of a double-byte character (0x40-0xFC) is never taken for `\`, `:` or a letter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sjis/convert.h"

namespace aircraft {

// ASCII letters a-z upper-cased; double-byte characters kept whole.
std::string UpperAscii(std::string_view cp932);

// Byte offset of the last character that is one of `chars` (single bytes), or npos.
size_t FindLastChar(std::string_view cp932, std::string_view chars);
// Byte offset of the first character equal to the single byte c, or npos.
size_t FindFirstChar(std::string_view cp932, char c);
// Whether the last character of the text is the single byte c.
bool EndsWithChar(std::string_view cp932, char c);

// `?` stands for exactly one character (one or two bytes); everything else compares with ASCII
// letters in either case.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Equal when both are upper-cased.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Bytes up to 0x20 removed at the ends.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
inline std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

// The lines of a catalogue text: it ends at its first NUL; a line ends at CR LF, CR or LF; a last
// line without an end counts.
std::vector<std::string_view> TextLines(std::string_view text);

// A code point in CP932 (the code that shows as it again), or "?" when CP932 lacks it.
std::string CodePointToCp932(char32_t cp);
// A name on the disk as text for the rules: valid UTF-8 is converted ("?" for what CP932 lacks),
// anything else is taken as CP932 already.
std::string DiskNameToCp932(std::string_view raw);
// CP932 text as UTF-8 for display: every code shows its character; a byte or pair without a
// character becomes U+FFFD (sjis::Cp932ToUtf8).
std::string Cp932ToUtf8Display(std::string_view cp932);
// CP932 text as a name on a UTF-8 disk, for a name not found there: each code as its character,
// the form such a name most likely has on the disk.
std::string Cp932ToDiskName(std::string_view cp932);

using sjis::DecodeUtf8;

}  // namespace aircraft
