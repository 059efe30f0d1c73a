// UTF-8 and EUC-JP to CP932 sixty-four bytes a step, where the processor has AVX-512 with VBMI and
// VBMI2.
//
// A Japanese log mixes kanji and kana, ASCII and half-width kana so finely that a walk by kind of
// character mispredicts a branch every few characters. A step instead takes every character that
// starts in its 64 bytes at once, whatever its length: it classifies the bytes, checks that they
// fall into characters (UTF-8: continuation bytes where the leads want them; EUC-JP: bytes above
// 0x7F in pairs from the start of each run of them), packs each character's bytes into a lane of
// its own (UTF-8: as its code point), gathers their codes from one table and packs the one- and
// two-byte codes together. Steps go 64 bytes at a time whatever the characters, so that where the
// next step reads never waits for this one's work; a character that starts in a step's last bytes
// is taken by that step, its last bytes with it. A step holding anything it does not take (UTF-8:
// four bytes, an invalid or overlong sequence, a surrogate; EUC-JP: three bytes, an invalid pair;
// a character the table leaves) is not taken at all: the caller converts from there one character
// at a time, and so keeps every rule for those.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Whether the steps run on this processor (and system).
bool ConvertStepsAvailable();

// A steps' table: by key, the character's CP932 code as it lies in memory (a code of one byte in
// the low byte and 0 in the high one; a second byte is never 0), or kStepLeaves for a character
// the steps leave to the caller. The key of a UTF-8 character is its code point; that of two
// EUC-JP bytes is the first plus the second times 256. It has kStepTableSize entries: one more
// than the keys, since a look-up reads four bytes.
inline constexpr uint16_t kStepLeaves = 0xFFFF;
inline constexpr size_t kStepTableSize = 0x10001;

// What a run of steps has done.
struct TConvertSteps {
    size_t read = 0, written = 0;
};

// Convert in[0, len) into out, step after step while there are kStepReads bytes to read from a
// step's start and kStepWrites bytes of room to write in, up to the first step not taken; read
// ends at a character. in starts at a character. Only where ConvertStepsAvailable().
inline constexpr size_t kStepReads = 66, kStepWrites = 128;
TConvertSteps ConvertUtf8Steps(const unsigned char* in, size_t len, char* out, size_t room,
                               const uint16_t* table);
TConvertSteps ConvertEucSteps(const unsigned char* in, size_t len, char* out, size_t room,
                              const uint16_t* table);

}  // namespace engine
