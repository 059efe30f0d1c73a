/*
 * Parses hex operands into bytes and writes messages to stderr with every control character shown
 * as '?'. PrintError first turns a CP932 message into UTF-8, then hands it to PrintMessage.
 */
#include "cli/common_text.h"

#include <cstdio>

#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace cli {

bool ParseHex(std::string_view hex, std::string& bytes) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // An odd count of digits is refused before bytes is touched. A bad digit is found only
    // mid-loop, leaving bytes partly filled. "3e20" gives 0x3E 0x20.
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

std::string VisibleUtf8(std::string_view text, bool keepTab) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // C2 followed by 80 to 9F is the UTF-8 form of a C1 control; both bytes become one '?'.
        if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';
            ++i;
        } else if ((b < 0x20 && !(keepTab && b == '\t')) || b == 0x7F) {
            out += '?';
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

void PrintError(const std::string& cp932Message) {
    PrintMessage(sjis::Cp932ToUtf8(cp932Message));
}

void PrintMessage(const std::string& message) {
    // keepTab stays false, so a TAB in a message also prints as '?'.
    const std::string text = VisibleUtf8(message) + '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace cli
