// Line kinds, header and date readers, and the character count.
//
// CountChars walks the line once: a byte up to 0x20 counts nothing; a byte of the single-byte set
// (0x21-0x5F, 0x61-0x7E, 0xA1-0xDF) counts one; any other byte starts a pair with the byte after
// it (alone at the end of the line), which counts one when it sorts after the full-width space
// 0x81 0x40. So 0x60, 0x7F and 0x80 hide the byte after them, and 0xA0, 0xFD-0xFF count with it.
#include "engine/line_kinds.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

enum : unsigned char { kSkip = 0, kSingle = 1, kPair = 2 };

struct ByteClasses {
    unsigned char cls[256];
    constexpr ByteClasses() : cls() {
        for (int b = 0; b < 256; ++b) {
            if (b <= 0x20)
                cls[b] = kSkip;
            else if ((b <= 0x5F) || (b >= 0x61 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))
                cls[b] = kSingle;
            else
                cls[b] = kPair;
        }
    }
};
constexpr ByteClasses kClasses{};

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
    std::string stamp;
    stamp.reserve(17);
    stamp.append(line.substr(7, 8));
    stamp += ' ';
    stamp.append(line.substr(16, 5));
    stamp += ":00";
    return stamp;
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
        switch (kClasses.cls[c]) {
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

#if defined(__SSE2__)

namespace {

// 64 bytes at a time. Call "pair bytes" those that start a pair when they stand at a character
// boundary (neither blank nor in the single-byte set). The byte after any other byte is always
// a boundary, whether that byte was a character of its own or the second of a pair; so every
// maximal run of pair bytes starts at a boundary, and its pairs start at the run's even offsets
// (an odd-length run's last pair takes the byte after the run as its second byte). Bit masks
// find those starts for all 64 bytes at once; the count is then one popcount.

// Bit i set where byte i of v (16 bytes) lies in [lo, hi], unsigned.
inline uint32_t InRange(__m128i v, unsigned char lo, unsigned char hi) {
    const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    const __m128i r = _mm_min_epu8(t, _mm_set1_epi8(static_cast<char>(hi - lo)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(r, t)));
}

inline uint32_t Equal(__m128i v, unsigned char c) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)))));
}

struct BlockMasks {
    uint64_t pair = 0;    // starts a pair at a boundary
    uint64_t single = 0;  // counts one at a boundary
    uint64_t dead = 0;    // 0x60, 0x7F, 0x80: a pair that never counts
    uint64_t x81 = 0;     // 0x81: a pair that counts only with a second byte above 0x40
    uint64_t low = 0;     // up to 0x40
};

inline BlockMasks Classify(const unsigned char* block) {
    BlockMasks m;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const uint32_t grave = Equal(v, 0x60);
        const uint64_t single = (InRange(v, 0x21, 0x7E) & ~grave) | InRange(v, 0xA1, 0xDF);
        const uint64_t blank = InRange(v, 0x00, 0x20);
        m.single |= single << (16 * i);
        m.pair |= (~(single | blank) & 0xFFFF) << (16 * i);
        m.dead |= static_cast<uint64_t>(grave | InRange(v, 0x7F, 0x80)) << (16 * i);
        m.x81 |= static_cast<uint64_t>(Equal(v, 0x81)) << (16 * i);
        m.low |= static_cast<uint64_t>(InRange(v, 0x00, 0x40)) << (16 * i);
    }
    return m;
}

constexpr uint64_t kEvenBits = 0x5555555555555555ULL;
constexpr uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAULL;

}  // namespace

int32_t CountChars(std::string_view line) {
    const unsigned char* const data = reinterpret_cast<const unsigned char*>(line.data());
    const size_t n = line.size();
    int32_t count = 0;
    uint64_t carriedTrail = 0;  // 1: byte 0 of this block is the second byte of a pair
    alignas(16) unsigned char tail[64];
    for (size_t at = 0; at < n; at += 64) {
        const unsigned char* block = data + at;
        if (n - at < 64) {
            // The bytes after the line read as NUL: blanks that end a last lone pair byte.
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, block, n - at);
            block = tail;
        }
        BlockMasks m = Classify(block);
        m.pair &= ~carriedTrail;
        m.single &= ~carriedTrail;
        const uint64_t runStarts = m.pair & ~(m.pair << 1);
        // Adding a run's lowest bit clears the whole run: what is left are runs started at odd
        // offsets.
        const uint64_t evenRuns = m.pair & ~(m.pair + (runStarts & kEvenBits));
        const uint64_t oddRuns = m.pair & ~evenRuns;
        const uint64_t starts = (evenRuns & kEvenBits) | (oddRuns & kOddBits);
        const uint64_t trails = starts << 1;
        const uint64_t nextLow = at + 64 < n ? (data[at + 64] <= 0x40) : 1;
        const uint64_t secondLow = (m.low >> 1) | (nextLow << 63);
        const uint64_t counted = (starts & ~(m.dead | (m.x81 & secondLow))) | (m.single & ~trails);
        count += static_cast<int32_t>(std::popcount(counted));
        carriedTrail = starts >> 63;
    }
    return count;
}

#else

int32_t CountChars(std::string_view line) {
    return CountCharsBytewise(line);
}

#endif

}  // namespace engine
