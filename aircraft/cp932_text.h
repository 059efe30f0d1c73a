// CP932 text rules of the browser: character-wise upper-casing, the `?` wildcard, trimming, line
// cutting, and the conversions between names on the disk, registry text and CP932.
//
// Every search for a single ASCII byte and every upper-casing walks CP932 characters, so the
// second byte of a double-byte character (0x40-0xFC) is never taken for `\`, `:` or a letter.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace aircraft {

// ASCII letters a-z upper-cased; double-byte characters kept whole.
std::string UpperAscii(std::string_view cp932);

// Byte offset of the last character that is one of `chars` (single bytes), or npos.
size_t FindLastChar(std::string_view cp932, std::string_view chars);
// Byte offset of the first character equal to the single byte c, or npos.
size_t FindFirstChar(std::string_view cp932, char c);
// Byte offset of the first character that is one of `chars` (single bytes), or npos.
size_t FindFirstOf(std::string_view cp932, std::string_view chars);
// Whether the last character of the text is the single byte c.
bool EndsWithChar(std::string_view cp932, char c);

// `?` stands for exactly one character (one or two bytes); everything else compares with ASCII
// letters in either case.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Equal when both are upper-cased.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Control bytes as `?` (the tools' one rule, sjis::Visible).
using sjis::Visible;

// Bytes up to 0x20 removed at the ends.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
inline std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

// How a text's lines end.
enum class LineEnds {
    Catalogue,  // at CR LF, CR or LF; the text ends at its first NUL
    Registry,   // at LF, a CR before it being no part of the line
};

// A line longer than this keeps only its first kMaxLineBytes bytes: no line the browser reads
// comes near it, and memory stays bounded whatever a file holds.
constexpr size_t kMaxLineBytes = size_t{1} << 20;

// Receives a line; false when no more lines are wanted.
using LineVisitor = std::function<bool(std::string_view line)>;

// Cuts a text that comes in blocks into lines, keeping no more than the line being cut. A last
// line without an end counts; an empty text has no line.
class LineCutter {
public:
    LineCutter(LineEnds ends, const LineVisitor& onLine) : ends_(ends), onLine_(onLine) {}
    // The next block (last: nothing follows it). False once no more lines are wanted: the
    // visitor said so, or the text ended.
    bool Feed(std::string_view block, bool last);

private:
    void Carry(std::string_view piece);
    bool Emit(std::string_view line, size_t length);

    LineEnds ends_;
    const LineVisitor& onLine_;
    std::string carry_;     // the first bytes of a line begun in an earlier block
    size_t carried_ = 0;    // that line's length so far
    bool afterCr_ = false;  // an earlier block ended in CR, whose LF may start this one
    bool done_ = false;
};

// The lines of a text in memory, as views into it.
void ForEachLine(std::string_view text, LineEnds ends, const LineVisitor& onLine);

// The lines of a catalogue text (LineEnds::Catalogue).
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
