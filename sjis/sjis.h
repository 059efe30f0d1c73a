// CP932 byte rules shared by the pattern engine and the tally engine.
//
// A lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it form one double-byte character;
// every other byte is a character of its own. Character codes are 16-bit: a single byte b is
// code b, a pair is lead * 256 + trail. Only a trail byte (0x40-0x7E, 0x80-0xFC) completes a code
// that can have a character; the converter's display reads codes by that rule.
#pragma once

#include <cstdint>
#include <string>

namespace sjis {

constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsTrailByte(unsigned char b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// The same test as a 256-entry table, for loops that classify every byte.
struct LeadByteTable {
    bool lead[256];
    constexpr LeadByteTable() : lead() {
        for (int b = 0; b < 256; ++b) lead[b] = IsLeadByte(static_cast<unsigned char>(b));
    }
    constexpr bool operator[](unsigned char b) const { return lead[b]; }
};
inline constexpr LeadByteTable kLeadBytes{};

// Control bytes (below 0x20, and 0x7F) as `?`: text from a file or a command line never reaches
// a terminal or a message as a control sequence. No CP932 trail byte and no byte of a UTF-8
// sequence is a control byte, so the rule holds for either text and keeps every width.
inline std::string Visible(std::string text) {
    for (char& c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return text;
}

}  // namespace sjis
