// The CP932 <-> UTF-8 converter that every tool uses at its edges (reports, names and messages
// shown; patterns and lines typed in UTF-8; report lines edited in the window and saved).
//
// Input: any bytes, read as CP932 text s (and, for the typing direction, as UTF-8). Its first
// bytes also choose an edit of the shown text: a span to replace (bytes 0 and 1) and what is
// typed there (shown characters of the input's tail, byte 2, and one of a few chosen ones,
// byte 3).
//
// Checks:
// - showing never fails and gives valid UTF-8, one character per code of s, where a code is read
//   by the byte rules alone (a lead byte with a trail byte, else one byte);
// - the shown text, unedited, comes back as exactly s;
// - every character shown other than U+FFFD types back as a code that shows it again;
// - the edited text comes back showing as edited (typed characters as their preferred codes
//   show them), with the bytes of s before the edit unchanged; it may be refused only when s
//   holds a lead byte without its trail byte;
// - UTF-8 -> CP932 either gives bytes or raises EConvertError, and what it gives shows as text
//   that types back to the same bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "sjis/convert.h"
#include "sjis/sjis.h"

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

// Where each character of valid UTF-8 starts, and its end.
std::vector<size_t> CharStarts(std::string_view utf8) {
    std::vector<size_t> at;
    for (size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) at.push_back(i);
    at.push_back(utf8.size());
    return at;
}

// Where each code of CP932 bytes starts, and its end; lone lead bytes counted.
std::vector<size_t> CodeStarts(std::string_view s, bool& loneLead) {
    std::vector<size_t> at;
    loneLead = false;
    for (size_t i = 0; i < s.size();) {
        at.push_back(i);
        if (sjis::IsLeadByte(static_cast<unsigned char>(s[i]))) {
            if (i + 1 < s.size() && sjis::IsTrailByte(static_cast<unsigned char>(s[i + 1]))) {
                i += 2;
                continue;
            }
            loneLead = true;
        }
        ++i;
    }
    at.push_back(s.size());
    return at;
}

std::string WithoutReplacement(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        if (utf8.compare(i, 3, "\xEF\xBF\xBD") == 0) {
            i += 3;
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = velk_fuzz::Bytes(data, size);

    const std::string shown = sjis::Cp932ToUtf8(bytes);
    VELK_FUZZ_CHECK(IsUtf8(shown));
    std::string into = "left from an earlier text";
    sjis::Cp932ToUtf8(bytes, into);
    VELK_FUZZ_CHECK(into == shown);
    bool loneLead = false;
    const std::vector<size_t> codes = CodeStarts(bytes, loneLead);
    const std::vector<size_t> chars = CharStarts(shown);
    VELK_FUZZ_CHECK(chars.size() == codes.size());
    VELK_FUZZ_CHECK(sjis::Utf8ToCp932Edited(shown, bytes) == bytes);

    const std::string typeable = WithoutReplacement(shown);
    bool everyCharacterTypes = true;
    std::string typed;
    try {
        typed = sjis::Utf8ToCp932(typeable);
    } catch (const sjis::EConvertError&) {
        everyCharacterTypes = false;
    }
    VELK_FUZZ_CHECK(everyCharacterTypes);
    VELK_FUZZ_CHECK(sjis::Cp932ToUtf8(typed) == typeable);

    if (size >= 4) {
        const size_t n = chars.size() - 1;  // characters shown
        const size_t a = data[0] % (n + 1);
        const size_t b = a + data[1] % (n - a + 1);
        static const char* const chosen[] = {"", "a", "髙", "≒", "\uE000", "¥", "\u2016"};
        const size_t tail = std::min<size_t>(data[2] % 8, size - 4);
        std::string insert = WithoutReplacement(sjis::Cp932ToUtf8(bytes.substr(size - tail)));
        insert += chosen[data[3] % (sizeof chosen / sizeof chosen[0])];
        const std::string edited = shown.substr(0, chars[a]) + insert + shown.substr(chars[b]);
        const std::string expected = shown.substr(0, chars[a]) +
                                     sjis::Cp932ToUtf8(sjis::Utf8ToCp932(insert)) +
                                     shown.substr(chars[b]);
        try {
            const std::string saved = sjis::Utf8ToCp932Edited(edited, bytes);
            VELK_FUZZ_CHECK(sjis::Cp932ToUtf8(saved) == expected);
            VELK_FUZZ_CHECK(saved.compare(0, codes[a], bytes, 0, codes[a]) == 0);
        } catch (const sjis::EConvertError&) {
            VELK_FUZZ_CHECK(loneLead);
        }
    }

    std::string cp932;
    try {
        cp932 = sjis::Utf8ToCp932(bytes);
    } catch (const sjis::EConvertError&) {
        return 0;
    }
    VELK_FUZZ_CHECK(sjis::Utf8ToCp932(sjis::Cp932ToUtf8(cp932)) == cp932);
    return 0;
}
