// One walk over a stretch of log bytes that finds the line ends and counts the visible
// characters (CountChars's rules) before each of them.
//
// Counting runs over the bytes as one stream, not line by line: a line end is a blank, so it
// never counts, and a pair byte at the end of a line takes the CR or LF as its second byte, which
// counts exactly as the pair of its first byte alone would (both bytes are below 0x41). Every line
// thus starts at a character boundary of the stream, and a line's CountChars is the difference of
// the running counts at its two ends. (A header's title starts inside its line, so it is counted
// on its own.)
//
// Four variants do the same work: the byte walk, which is the reference, and three that classify
// 16, 32 or 64 bytes per instruction (SSE2, AVX2 with hardware popcount, AVX-512BW). The best the
// processor has is chosen at run time, so the binary runs on any x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

enum class TScanKind { Bytes, Sse2, Avx2, Avx512 };
// Every variant, the reference first.
inline constexpr TScanKind kScanKinds[] = {TScanKind::Bytes, TScanKind::Sse2, TScanKind::Avx2,
                                           TScanKind::Avx512};

// The best variant this processor runs.
TScanKind BestScanKind();
const char* ScanKindName(TScanKind kind);
// Whether this processor runs kind.
bool ScanKindAvailable(TScanKind kind);

// What one stretch passes to the next.
struct TScanState {
    bool afterCR = false;  // the byte before the stretch was a CR: an LF first ends no line
    bool trail = false;    // the first byte is the second byte of a pair
    uint64_t counted = 0;  // characters counted so far
};

// The bytes of a scanner's stretch: [p, p + n). Unless last, n is a multiple of 64 and p[n] is
// readable (the byte after a 0x81 decides whether it counts). When last, the stretch ends the
// data and n may be anything.
//
// For every line end in the stretch (a CR, or an LF not directly after a CR) in order, stores its
// offset from p in ends[i] and the running count before it in counts[i]; returns how many. ends
// and counts have room for n entries. Updates state for the next stretch.
size_t ScanLineEnds(TScanKind kind, const unsigned char* p, size_t n, bool last, TScanState& state,
                    uint32_t* ends, uint64_t* counts);

}  // namespace engine
