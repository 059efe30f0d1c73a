// CP932 byte rules shared by the pattern engine and the tally engine.
//
// A lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it form one double-byte character;
// every other byte is a character of its own. Character codes are 16-bit: a single byte b is
// code b, a pair is lead * 256 + trail.
#pragma once

#include <cstdint>

namespace sjis {

constexpr bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The same test as a 256-entry table, for loops that classify every byte.
struct LeadByteTable {
    bool lead[256];
    constexpr LeadByteTable() : lead() {
        for (int b = 0; b < 256; ++b) lead[b] = IsLeadByte(static_cast<unsigned char>(b));
    }
    constexpr bool operator[](unsigned char b) const { return lead[b]; }
};
inline constexpr LeadByteTable kLeadBytes{};

}  // namespace sjis
