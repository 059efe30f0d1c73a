// Line kinds, header and date readers, and the character count.
//
// CountChars walks the line once: a byte up to 0x20 counts nothing; a byte of the single-byte set
// (0x21-0x5F, 0x61-0x7E, 0xA1-0xDF) counts one; any other byte starts a pair with the byte after
// it (alone at the end of the line), which counts one when it sorts after the full-width space
// 0x81 0x40. So 0x60, 0x7F and 0x80 hide the byte after them, and 0xA0, 0xFD-0xFF count with it.
#include "engine/line_kinds.h"

#include "engine/char_classes.h"
#include "engine/line_scan.h"

namespace engine {
namespace {

inline unsigned char At(std::string_view s, size_t pos1) {
    return static_cast<unsigned char>(s[pos1 - 1]);
}
inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
inline bool IsUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

bool AllDigits(std::string_view s, size_t from1, size_t to1) {
    for (size_t i = from1; i <= to1; ++i)
        if (!IsDigit(At(s, i))) return false;
    return true;
}

// A member ID of 8 bytes starting at pos1: "********", or three capitals and five digits.
bool IsMemberID(std::string_view s, size_t pos1) {
    if (s.substr(pos1 - 1, 8) == "********") return true;
    return IsUpper(At(s, pos1)) && IsUpper(At(s, pos1 + 1)) && IsUpper(At(s, pos1 + 2)) &&
           AllDigits(s, pos1 + 3, pos1 + 7);
}

std::string_view TrimTrailingBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

// The title: from titlePos1 when the byte before it is a space, else after the nearest space at
// or before searchFrom1.
std::string_view TitleFrom(std::string_view line, size_t titlePos1, size_t searchFrom1) {
    if (At(line, titlePos1 - 1) == ' ') return line.substr(titlePos1 - 1);
    size_t i = searchFrom1;
    while (At(line, i) != ' ') --i;  // the two spaces after the ID stop it
    return line.substr(i);
}

}  // namespace

bool IsLongHeader(std::string_view line) {
    if (line.size() < 41) return false;
    if (At(line, 6) != '/' || At(line, 12) != ' ' || At(line, 21) != ' ' || At(line, 22) != ' ')
        return false;
    return AllDigits(line, 1, 5) && AllDigits(line, 7, 11) && IsMemberID(line, 13);
}

bool IsShortHeader(std::string_view line) {
    if (line.size() < 40) return false;
    if (At(line, 4) != '/' || At(line, 8) != ' ' || At(line, 9) != ' ' || At(line, 10) != ' ' ||
        At(line, 19) != ' ' || At(line, 20) != ' ')
        return false;
    return AllDigits(line, 1, 3) && AllDigits(line, 5, 7) && IsMemberID(line, 11);
}

bool IsDateLine(std::string_view line) {
    if (line.size() < 21) return false;
    if (At(line, 1) != '(' || At(line, 4) != ')' || At(line, 5) != ' ' || At(line, 6) != ' ' ||
        At(line, 7) != ' ' || At(line, 10) != '/' || At(line, 13) != '/' || At(line, 16) != ' ' ||
        At(line, 19) != ':')
        return false;
    const unsigned char room = At(line, 2);
    return (room == ' ' || IsDigit(room)) && IsDigit(At(line, 3)) && AllDigits(line, 8, 9) &&
           AllDigits(line, 11, 12) && AllDigits(line, 14, 15) && AllDigits(line, 17, 18) &&
           AllDigits(line, 20, 21);
}

bool IsRoomLine(std::string_view line) {
    const size_t n = line.size();
    if (n < 28 || At(line, 1) != '-' || At(line, 2) != ' ') return false;
    // The last 11 bytes: " YY/MM/DD -".
    const std::string_view tail = line.substr(n - 11);
    if (tail[0] != ' ' || tail[3] != '/' || tail[6] != '/' || tail[9] != ' ' || tail[10] != '-')
        return false;
    for (size_t i : {1, 2, 4, 5, 7, 8})
        if (!IsDigit(static_cast<unsigned char>(tail[i]))) return false;
    return line.find("MES(") != std::string_view::npos && line.find("):") != std::string_view::npos;
}

bool IsEndMark(std::string_view line) {
    return line.size() >= 2 && line[0] == ' ' && line[1] == '\x08';
}

uint8_t LineKinds(std::string_view line) {
    // Each kind has its own first byte; most lines are text and stop here.
    if (line.empty()) return kKindKnown;
    switch (line[0]) {
        case '-':
            return kKindKnown | (IsRoomLine(line) ? kKindRoom : 0);
        case '(':
            return kKindKnown | (IsDateLine(line) ? kKindDate : 0);
        case ' ':
            return kKindKnown | (IsEndMark(line) ? kKindEndMark : 0);
        default:
            if (!IsDigit(static_cast<unsigned char>(line[0]))) return kKindKnown;
            return kKindKnown | (IsLongHeader(line) ? kKindLongHeader : 0) |
                   (IsShortHeader(line) ? kKindShortHeader : 0);
    }
}

HeaderTexts ParseLongHeader(std::string_view line) {
    return {line.substr(0, 5), line.substr(12, 8), TrimTrailingBlanks(line.substr(22, 16)),
            TitleFrom(line, 40, 38)};
}

HeaderTexts ParseShortHeader(std::string_view line) {
    return {line.substr(0, 3), line.substr(10, 8), TrimTrailingBlanks(line.substr(20, 16)),
            TitleFrom(line, 39, 37)};
}

std::string DateLineStamp(std::string_view line) {
    std::array<char, 17> buf;
    return std::string(DateLineStamp(line, buf));
}

std::string_view DateLineStamp(std::string_view line, std::array<char, 17>& buf) {
    size_t n = 0;
    const auto put = [&](std::string_view part) { n += part.copy(buf.data() + n, part.size()); };
    put(line.substr(7, 8));
    put(" ");
    put(line.substr(16, 5));
    put(":00");
    return std::string_view(buf.data(), n);
}

int32_t DateLineRoom(std::string_view line) {
    const unsigned char tens = At(line, 2);
    return (tens == ' ' ? 0 : (tens - '0') * 10) + (At(line, 3) - '0');
}

int32_t CountCharsBytewise(std::string_view line) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = p + line.size();
    int32_t count = 0;
    while (p < end) {
        const unsigned char c = *p;
        switch (kByteClasses.cls[c]) {
            case kSkip:
                ++p;
                break;
            case kSingle:
                ++count;
                ++p;
                break;
            default: {
                if (end - p < 2) return count + (c > 0x81);
                count += c > 0x81 || (c == 0x81 && p[1] > 0x40);
                p += 2;
            }
        }
    }
    return count;
}

void TCharCounter::Add(std::string_view piece) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(piece.data());
    const unsigned char* const end = p + piece.size();
    if (lead_ >= 0 && p < end) {
        count_ += lead_ > 0x81 || (lead_ == 0x81 && *p > 0x40);
        lead_ = -1;
        ++p;
    }
    while (p < end) {
        const unsigned char c = *p;
        switch (kByteClasses.cls[c]) {
            case kSkip:
                ++p;
                break;
            case kSingle:
                ++count_;
                ++p;
                break;
            default:
                if (end - p < 2) {
                    lead_ = c;
                    return;
                }
                count_ += c > 0x81 || (c == 0x81 && p[1] > 0x40);
                p += 2;
        }
    }
}

int64_t TCharCounter::Total() const {
    return count_ + (lead_ > 0x81);
}

int32_t CountChars(std::string_view line) {
    // The log scanner counts a line as it counts a whole log; the line ends it also finds are
    // not needed here. Pieces of whole 64-byte chunks with the byte after them in hand, then the
    // rest.
    constexpr size_t kPiece = 1024;
    uint32_t ends[kPiece];
    uint64_t counts[kPiece];
    const TScanKind kind = BestScanKind();
    TScanState state;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
    size_t n = line.size();
    for (; n > kPiece; p += kPiece, n -= kPiece)
        ScanLineEnds(kind, p, kPiece, false, state, ends, counts);
    ScanLineEnds(kind, p, n, true, state, ends, counts);
    return static_cast<int32_t>(state.counted);
}

}  // namespace engine
