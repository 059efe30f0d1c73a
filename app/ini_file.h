// The settings file's INI text, on bytes: read, change and write back without losing anything.
//
// Section and key names match without regard to ASCII case (the second byte of a double-byte
// character is never folded). A line starting with "[" opens a section named by the bytes up to
// the first "]"; any other line holding "=" is a key line, its key the bytes before the first
// "=" (names are not trimmed either). A value is everything after the first "=" up to the end of
// its line, byte for byte (no trimming, no quote stripping; ";", "=" and "[" inside a value are
// kept). Writing replaces an existing key's line where it stands, adds a new key after the last
// non-empty line of its section and a new section at the end of the file; every other line
// (comments, blanks, unknown keys, lines without "=") is kept as it was. Lines are written with
// CR LF, whatever ended them when read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class TIniFile {
public:
    TIniFile() = default;
    // Any bytes; lines end at CR LF, CR or LF.
    static TIniFile Parse(std::string_view bytes);

    // The value of section/key, or nothing when the section or the key is missing. The first
    // section of that name and its first key of that name count.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // Raises std::invalid_argument when section, key or value holds CR or LF (it would not read
    // back), or the section holds "]" or the key "=" or starts with "[".
    void Write(std::string_view section, std::string_view key, std::string_view value);

    std::string Bytes() const;

private:
    std::vector<std::string> lines_;
};

}  // namespace app
