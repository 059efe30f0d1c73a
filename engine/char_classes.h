// The byte classes of the counting rule, shared by the line scanner and CountChars so that the
// two can never read a byte differently: a byte up to 0x20 counts nothing; one of the single-byte
// set (0x21-0x5F, 0x61-0x7E, 0xA1-0xDF) counts one; any other starts a pair with the byte after it.
#pragma once

namespace engine {

enum : unsigned char { kSkip = 0, kSingle = 1, kPair = 2 };

struct TByteClasses {
    unsigned char cls[256];
    constexpr TByteClasses() : cls() {
        for (int b = 0; b < 256; ++b) {
            if (b <= 0x20)
                cls[b] = kSkip;
            else if ((b <= 0x5F) || (b >= 0x61 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))
                cls[b] = kSingle;
            else
                cls[b] = kPair;
        }
    }
};

inline constexpr TByteClasses kByteClasses{};

}  // namespace engine
