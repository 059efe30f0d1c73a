// The line-end scanners and their choice at run time.
#include "engine/line_scan.h"

#include <cstring>

#include "engine/char_classes.h"

#if defined(__x86_64__) || defined(__i386__)
#define VELK_SCAN_X86 1
#include <immintrin.h>
#endif

namespace engine {
namespace {

// The reference: every byte in turn, as the rules read.
size_t ScanBytes(const unsigned char* p, size_t n, bool last, TScanState& state, uint32_t* ends,
                 uint64_t* counts) {
    size_t k = 0;
    bool afterCR = state.afterCR, trail = state.trail;
    uint64_t counted = state.counted;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c == '\r' || (c == '\n' && !afterCR)) {
            ends[k] = static_cast<uint32_t>(i);
            counts[k] = counted;
            ++k;
        }
        afterCR = c == '\r';
        if (trail) {
            trail = false;
            continue;
        }
        switch (kByteClasses.cls[c]) {
            case kSkip:
                break;
            case kSingle:
                ++counted;
                break;
            default: {
                // No second byte after the end of the data: the pair is its first byte alone.
                const int second = i + 1 < n ? p[i + 1] : last ? -1 : p[n];
                counted += c > 0x81 || (c == 0x81 && second > 0x40);
                trail = true;
            }
        }
    }
    state.afterCR = afterCR;
    state.trail = trail;
    state.counted = counted;
    return k;
}

}  // namespace

#if VELK_SCAN_X86

// SSE2 is part of every x86-64; popcount is not, so it comes in two builds.
namespace sse2 {
#define VELK_SCAN_WIDTH 16
#include "engine/line_scan_chunks.inc"
#undef VELK_SCAN_WIDTH
}  // namespace sse2

// GCC takes a target pragma for the functions that follow; clang ignores it and needs the
// attribute pushed onto every function instead.
#if defined(__clang__)
#define VELK_TARGET_BEGIN(set) \
    _Pragma(VELK_STRINGIFY(clang attribute push(__attribute__((target(set))), apply_to = function)))
#define VELK_TARGET_END _Pragma("clang attribute pop")
#define VELK_STRINGIFY(x) #x
#else
#define VELK_TARGET_BEGIN(set) _Pragma("GCC push_options") _Pragma(VELK_STRINGIFY(GCC target(set)))
#define VELK_TARGET_END _Pragma("GCC pop_options")
#define VELK_STRINGIFY(x) #x
#endif

VELK_TARGET_BEGIN("popcnt")
namespace sse2_popcnt {
#define VELK_SCAN_WIDTH 16
#include "engine/line_scan_chunks.inc"
#undef VELK_SCAN_WIDTH
}  // namespace sse2_popcnt
VELK_TARGET_END

VELK_TARGET_BEGIN("avx2,popcnt,bmi")
namespace avx2 {
#define VELK_SCAN_WIDTH 32
#include "engine/line_scan_chunks.inc"
#undef VELK_SCAN_WIDTH
}  // namespace avx2
VELK_TARGET_END

VELK_TARGET_BEGIN("avx512f,avx512bw,popcnt,bmi")
namespace avx512 {
#define VELK_SCAN_WIDTH 64
#include "engine/line_scan_chunks.inc"
#undef VELK_SCAN_WIDTH
}  // namespace avx512
VELK_TARGET_END

#endif

bool ScanKindAvailable(TScanKind kind) {
    switch (kind) {
        case TScanKind::Bytes:
            return true;
#if VELK_SCAN_X86
        case TScanKind::Sse2:
            return true;
        case TScanKind::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                   __builtin_cpu_supports("bmi");
        case TScanKind::Avx512:
            // The check includes the system's saving of the wide registers.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
#endif
        default:
            return false;
    }
}

TScanKind BestScanKind() {
    static const TScanKind best = ScanKindAvailable(TScanKind::Avx512) ? TScanKind::Avx512
                                  : ScanKindAvailable(TScanKind::Avx2) ? TScanKind::Avx2
                                  : ScanKindAvailable(TScanKind::Sse2) ? TScanKind::Sse2
                                                                       : TScanKind::Bytes;
    return best;
}

const char* ScanKindName(TScanKind kind) {
    switch (kind) {
        case TScanKind::Sse2:
            return "sse2";
        case TScanKind::Avx2:
            return "avx2";
        case TScanKind::Avx512:
            return "avx512";
        default:
            return "bytes";
    }
}

size_t ScanLineEnds(TScanKind kind, const unsigned char* p, size_t n, bool last, TScanState& state,
                    uint32_t* ends, uint64_t* counts) {
#if VELK_SCAN_X86
    static const bool hasPopcnt = __builtin_cpu_supports("popcnt");
    switch (kind) {
        case TScanKind::Avx512:
            return avx512::Scan(p, n, last, state, ends, counts);
        case TScanKind::Avx2:
            return avx2::Scan(p, n, last, state, ends, counts);
        case TScanKind::Sse2:
            return hasPopcnt ? sse2_popcnt::Scan(p, n, last, state, ends, counts)
                             : sse2::Scan(p, n, last, state, ends, counts);
        default:
            break;
    }
#else
    (void)kind;
#endif
    return ScanBytes(p, n, last, state, ends, counts);
}

}  // namespace engine
