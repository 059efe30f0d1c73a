#include "engine/convert_steps.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <bit>
#endif

namespace engine {

#if defined(__x86_64__)

bool ConvertStepsAvailable() {
    // The check includes the system's saving of the wide registers.
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return available;
}

#define VELK_STEP_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

namespace {

// Lanes of 16 bits from the bytes of b, from byte first on.
VELK_STEP_TARGET inline __m512i Widen8(__m512i b, char first) {
    const __m512i at = _mm512_add_epi16(
        _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                         12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
        _mm512_set1_epi16(first));
    return _mm512_maskz_permutexvar_epi8(0x5555555555555555ULL, at, b);
}

// Lanes of 32 bits from the 16-bit lanes of v, from lane first on.
VELK_STEP_TARGET inline __m512i Widen16(__m512i v, short first) {
    const __m512i at =
        _mm512_add_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                         _mm512_set1_epi32(first));
    return _mm512_maskz_permutexvar_epi16(0x55555555, at, v);
}

// The low halves of the 32-bit lanes of low, then those of high.
VELK_STEP_TARGET inline __m512i LowHalves(__m512i low, __m512i high) {
    const __m512i even =
        _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                         24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    return _mm512_permutex2var_epi16(low, even, high);
}

// The codes of keys' first n lanes (n at most 32) packed into out, one or two bytes each: those
// of the lanes in look from the table, the others' the keys themselves; how many bytes, or -1 when
// the table leaves one of them.
VELK_STEP_TARGET inline int Pack(__m512i keys, __mmask32 look, unsigned n, const uint16_t* table,
                                 char* out) {
    const __mmask32 taken = static_cast<__mmask32>(_bzhi_u32(~0u, n));
    // Four bytes a look-up, the code in the low two.
    const __m512i lo = Widen16(keys, 0), hi = Widen16(keys, 16);
    const __m512i got0 =
        _mm512_mask_i32gather_epi32(lo, static_cast<__mmask16>(look), lo, table, 2);
    const __m512i got1 =
        (look >> 16) == 0
            ? hi
            : _mm512_mask_i32gather_epi32(hi, static_cast<__mmask16>(look >> 16), hi, table, 2);
    const __m512i codes = LowHalves(got0, got1);
    if (_mm512_mask_cmpeq_epi16_mask(look, codes, _mm512_set1_epi16(-1)) != 0) return -1;
    const __mmask32 twoBytes = _mm512_mask_test_epi16_mask(taken, codes, _mm512_set1_epi16(-0x100));
    const uint64_t keep =
        _pdep_u64(taken, 0x5555555555555555ULL) | _pdep_u64(twoBytes, 0xAAAAAAAAAAAAAAAAULL);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, codes));
    return static_cast<int>(_mm_popcnt_u64(keep));
}

// UTF-8 characters first to first + n (n at most 32) of a step, whose first, second and third
// bytes b0, b1 and b2 hold a character a lane (two and three: which have two or three bytes), as
// CP932 in out; how many bytes, or -1 when one is overlong or left by the table.
VELK_STEP_TARGET inline int Characters(__m512i b0x, __m512i b1x, __m512i b2x, char first,
                                       uint32_t two, uint32_t three, unsigned n,
                                       const uint16_t* table, char* out) {
    const __m512i b0 = Widen8(b0x, first);
    const __m512i t1 = _mm512_and_si512(Widen8(b1x, first), _mm512_set1_epi16(0x3F));
    const __m512i t2 = _mm512_and_si512(Widen8(b2x, first), _mm512_set1_epi16(0x3F));
    // 1110xxxx 10yyyyyy 10zzzzzz: the lead's four bits land on top by themselves.
    const __m512i cp3 =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(t1, 6)), t2);
    const __m512i cp2 =
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), t1);
    const __m512i cp = _mm512_mask_blend_epi16(three, _mm512_mask_blend_epi16(two, b0, cp2), cp3);
    // Overlong forms (a surrogate has no code in the table).
    const __mmask32 refused = _mm512_mask_cmplt_epu16_mask(two, cp, _mm512_set1_epi16(0x80)) |
                              _mm512_mask_cmplt_epu16_mask(three, cp, _mm512_set1_epi16(0x800));
    if (refused != 0) return -1;
    return Pack(cp, _bzhi_u32(~0u, n), n, table, out);
}

// Steps while there is input and room: 64 bytes of ASCII with nothing carried into them are
// copied as they are, any others taken by step(p, v, high, carried, to, written, carries), which
// converts the characters that start in p[0, 64) (v, high: the bytes and those above 0x7F) into
// to, taking the bytes of the one before carried (a mask of p's first bytes), and tells the bytes
// after the 64 its characters take (carries, likewise); false when it does not take them. Up to
// the character after the last step taken.
template <typename TStep>
VELK_STEP_TARGET inline TConvertSteps Steps(const unsigned char* in, size_t len, char* out,
                                            size_t room, TStep step) {
    size_t i = 0, o = 0;
    uint64_t carried = 0;
    while (len - i >= kStepReads && room - o >= kStepWrites) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const __mmask64 high = _mm512_movepi8_mask(v);
        if ((high | carried) == 0) {
            _mm512_storeu_si512(out + o, v);
            i += 64;
            o += 64;
            continue;
        }
        size_t written = 0;
        uint64_t carries = 0;
        if (!step(in + i, v, high, carried, out + o, written, carries)) break;
        i += 64;
        o += written;
        carried = carries;
    }
    return {i + static_cast<size_t>(std::bit_width(carried)), o};
}

}  // namespace

VELK_STEP_TARGET TConvertSteps ConvertUtf8Steps(const unsigned char* in, size_t len, char* out,
                                                size_t room, const uint16_t* table) {
    // The bytes of a character that starts in a step's last bytes are carried: continuation
    // bytes the next step expects.
    const __m512i top2 = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __m512i contBits = _mm512_set1_epi8(static_cast<char>(0x80));
    return Steps(
        in, len, out, room,
        [&](const unsigned char* p, __m512i v, __mmask64 high, uint64_t carried, char* to,
            size_t& written, uint64_t& carries) VELK_STEP_TARGET {
            // 80-BF continue a character, C0-DF lead two bytes, E0-EF three.
            const __mmask64 belowC0 = _mm512_cmplt_epu8_mask(v, top2);
            const __mmask64 belowE0 =
                _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
            const __mmask64 belowF0 =
                _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xF0)));
            const __mmask64 cont = high & belowC0;
            const __mmask64 lead2 = belowE0 & ~belowC0, lead3 = belowF0 & ~belowE0;
            const __mmask64 leads = lead2 | lead3;
            const __m512i v1 = _mm512_loadu_si512(p + 1), v2 = _mm512_loadu_si512(p + 2);
            // Leads of four bytes and F8-FF; leads without their continuation bytes (beyond the 64
            // too); continuation bytes where no lead wants them.
            const __mmask64 unfollowed =
                _mm512_mask_cmpneq_epi8_mask(leads, _mm512_and_si512(v1, top2), contBits) |
                _mm512_mask_cmpneq_epi8_mask(lead3, _mm512_and_si512(v2, top2), contBits);
            if ((~belowF0 | unfollowed) != 0 || cont != ((leads << 1) | (lead3 << 2) | carried))
                return false;
            // The bytes after the 64 that characters starting here take.
            carries = (lead2 >> 63) | (lead3 >> 62 & 1) | (lead3 >> 63) * 3;
            const __mmask64 starts = ~cont;
            const unsigned n = static_cast<unsigned>(_mm_popcnt_u64(starts));
            // Each character's bytes a lane.
            const __m512i b0 = _mm512_maskz_compress_epi8(starts, v);
            const __m512i b1 = _mm512_maskz_compress_epi8(starts, v1);
            const __m512i b2 = _mm512_maskz_compress_epi8(starts, v2);
            const uint64_t two = _pext_u64(lead2, starts), three = _pext_u64(lead3, starts);
            const int w0 = Characters(b0, b1, b2, 0, static_cast<uint32_t>(two),
                                      static_cast<uint32_t>(three), std::min(n, 32u), table, to);
            if (w0 < 0) return false;
            int w1 = 0;
            if (n > 32) {
                w1 = Characters(b0, b1, b2, 32, static_cast<uint32_t>(two >> 32),
                                static_cast<uint32_t>(three >> 32), n - 32, table, to + w0);
                if (w1 < 0) return false;
            }
            written = static_cast<size_t>(w0 + w1);
            return true;
        });
}

VELK_STEP_TARGET TConvertSteps ConvertEucSteps(const unsigned char* in, size_t len, char* out,
                                               size_t room, const uint16_t* table) {
    // A pair that starts in a step's last byte carries its second byte into the next step.
    return Steps(
        in, len, out, room,
        [&](const unsigned char* p, __m512i v, __mmask64 high, uint64_t carried, char* to,
            size_t& written, uint64_t& carries) VELK_STEP_TARGET {
            // Bytes above 0x7F pair from the start of each run of them: the first bytes lie at the
            // even places of a run that starts at an even place, at the odd ones of one that starts
            // at an odd place. Adding a run's start to the run clears it: so the runs that start at
            // odd places are found together.
            const uint64_t h = high & ~carried;
            const uint64_t oddStarts = h & ~(h << 1) & 0xAAAAAAAAAAAAAAAAULL;
            const uint64_t oddRuns = ((h + oddStarts) ^ h) & h;
            const uint64_t firsts = h & (0x5555555555555555ULL ^ oddRuns);
            // A run of odd length ends with a first byte followed by one up to 0x7F: the table has
            // no such pair.
            const __mmask64 starts = ~high | firsts;
            const unsigned n = static_cast<unsigned>(_mm_popcnt_u64(starts));
            const __m512i b0 = _mm512_maskz_compress_epi8(starts, v);
            const __m512i b1 = _mm512_maskz_compress_epi8(starts, _mm512_loadu_si512(p + 1));
            const uint64_t pairs = _pext_u64(firsts, starts);
            size_t packed = 0;
            for (unsigned first = 0; first < n; first += 32) {
                // A pair's key, first + second * 256; a byte up to 0x7F is its own code.
                const __m512i lo = Widen8(b0, static_cast<char>(first));
                const __mmask32 look = static_cast<__mmask32>(pairs >> first);
                const __m512i key = _mm512_mask_mov_epi16(
                    lo, look,
                    _mm512_or_si512(lo,
                                    _mm512_slli_epi16(Widen8(b1, static_cast<char>(first)), 8)));
                const int w = Pack(key, look, std::min(n - first, 32u), table, to + packed);
                if (w < 0) return false;
                packed += static_cast<size_t>(w);
            }
            written = packed;
            carries = firsts >> 63;
            return true;
        });
}

#else

bool ConvertStepsAvailable() {
    return false;
}

TConvertSteps ConvertUtf8Steps(const unsigned char*, size_t, char*, size_t, const uint16_t*) {
    return {};
}

TConvertSteps ConvertEucSteps(const unsigned char*, size_t, char*, size_t, const uint16_t*) {
    return {};
}

#endif

}  // namespace engine
