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
        char32_t c = 0;
        const size_t n = sjis::DecodeUtf8(utf8, i, c);
        out.push_back(n == 0 ? 0xFFFD : c);
        i += n == 0 ? 1 : n;
    }
}

}  // namespace words
