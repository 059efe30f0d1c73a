// The CP932 <-> UTF-8 converter that every tool uses at its edges (patterns and lines typed in
// UTF-8, reports and messages written out).
//
// Input: any bytes, read both as CP932 and as UTF-8.
//
// Checks: CP932 -> UTF-8 never fails and gives valid UTF-8 that converts back to exactly the
// same bytes; UTF-8 -> CP932 either gives bytes or raises EConvertError, and what it gives comes
// back unchanged through the round trip.
#include <string>

#include "fuzz/fuzz_check.h"
#include "sjis/convert.h"

namespace {

bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 1, c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2, c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3, c = b & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = velk_fuzz::Bytes(data, size);

    const std::string utf8 = sjis::Cp932ToUtf8(bytes);
    VELK_FUZZ_CHECK(IsUtf8(utf8));
    VELK_FUZZ_CHECK(sjis::Utf8ToCp932(utf8) == bytes);

    std::string cp932;
    try {
        cp932 = sjis::Utf8ToCp932(bytes);
    } catch (const sjis::EConvertError&) {
        return 0;
    }
    VELK_FUZZ_CHECK(sjis::Utf8ToCp932(sjis::Cp932ToUtf8(cp932)) == cp932);
    return 0;
}
