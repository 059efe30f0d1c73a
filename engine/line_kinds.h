// The kinds of log lines (long and short post headers, date lines, room lines, end marks), the
// readers of header and date lines, and CountChars, the count of a line's visible characters.
//
// All tests are on bytes at fixed 1-based positions, length first, then separators, then
// character sets, stopping at the first that fails. Nothing here allocates except the parsers'
// returned texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

bool IsLongHeader(std::string_view line);
bool IsShortHeader(std::string_view line);
bool IsDateLine(std::string_view line);
bool IsRoomLine(std::string_view line);
// A space and a backspace as the first two bytes.
bool IsEndMark(std::string_view line);

// Every kind test of a line at once, as bits: what the post builder asks of each line. A pure
// function of the line, so a reader thread may work it out ahead.
enum : uint8_t {
    kKindRoom = 1,
    kKindLongHeader = 2,
    kKindShortHeader = 4,
    kKindDate = 8,
    kKindEndMark = 16,
    kKindKnown = 128,  // set always: the bits are worked out
};
uint8_t LineKinds(std::string_view line);

// The four texts of a header line, views into the line.
struct HeaderTexts {
    std::string_view Number;
    std::string_view ID;
    std::string_view Handle;  // trailing bytes up to 0x20 removed
    std::string_view Title;
};

// Only for a line the matching recogniser accepted.
HeaderTexts ParseLongHeader(std::string_view line);
HeaderTexts ParseShortHeader(std::string_view line);

// "YY/MM/DD HH:MM:00" from a date line.
std::string DateLineStamp(std::string_view line);
// The same written into buf, for a caller that reads it at once (no allocation per post).
std::string_view DateLineStamp(std::string_view line, std::array<char, 17>& buf);
// The room number at positions 2-3 of a date line (a space at 2 is a leading blank).
int32_t DateLineRoom(std::string_view line);

// Characters the tally counts: neither blanks (half- or full-width) nor control bytes. See
// line_kinds.cpp for the rules. Counted by the log scanner (line_scan.h) this processor runs best.
int32_t CountChars(std::string_view line);
// The same count walked byte by byte: the rules as written.
int32_t CountCharsBytewise(std::string_view line);

// CountChars of a line handed over in pieces (a line longer than a reader keeps), byte by byte:
// a pair split between two pieces counts as it would whole.
class TCharCounter {
public:
    void Add(std::string_view piece);
    // The count of the pieces so far, as CountChars would count them joined.
    int64_t Total() const;

private:
    int64_t count_ = 0;
    int lead_ = -1;  // the first byte of a pair whose second is still to come
};

}  // namespace engine
