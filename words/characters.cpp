#include "words/characters.h"

#include "sjis/convert.h"

namespace words {

void DecodeText(std::string_view utf8, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Japanese text is mostly three-byte forms: those that cannot be overlong or surrogates
        // (E0, ED) are read here, the rest checked in full.
        if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < utf8.size()) {
            const unsigned char b1 = static_cast<unsigned char>(utf8[i + 1]);
            const unsigned char b2 = static_cast<unsigned char>(utf8[i + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                out.push_back(char32_t(b & 0x0F) << 12 | char32_t(b1 & 0x3F) << 6 | (b2 & 0x3F));
                i += 3;
                continue;
            }
        }
        char32_t c = 0;
        const size_t n = sjis::DecodeUtf8(utf8, i, c);
        out.push_back(n == 0 ? 0xFFFD : c);
        i += n == 0 ? 1 : n;
    }
}

}  // namespace words
