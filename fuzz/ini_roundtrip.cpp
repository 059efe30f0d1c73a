// The settings file's INI reader and writer: whatever is written reads back the same, and every
// line the writes do not concern is kept.
//
// Input: two bytes (little-endian) give the length of the INI text that follows (cut to what is
// there); the rest is a list of writes, each three length bytes (section, key, value) followed by
// that many bytes of each (cut to what is left).
//
// Checks: a write is refused exactly when a name or the value holds CR or LF, the section "]",
// or the key "=" or a leading "[", and a refused write changes nothing; an accepted write reads
// back at once and, unless a later write names the same key (names compared with ASCII letters
// folded, second bytes of double-byte characters as they are), at the end, also after
// Bytes() + Parse; keys of the text that no write names keep their values; the text's lines
// stay in order, a key line replaced only by a line of the same key; Bytes() + Parse is stable.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ini_file.h"
#include "fuzz/fuzz_check.h"
#include "sjis/sjis.h"

namespace {

// The name rule, written apart from the reader's.
std::string Folded(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(name[i]);
        out += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
        if (sjis::IsLeadByte(b) && i + 1 < name.size()) out += name[++i];
    }
    return out;
}

bool HasLineEnd(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool Refusable(std::string_view section, std::string_view key, std::string_view value) {
    return HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value) ||
           section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
           (!key.empty() && key[0] == '[');
}

std::vector<std::string> Lines(const std::string& crlfText) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < crlfText.size()) {
        const size_t end = crlfText.find("\r\n", start);
        VELK_FUZZ_CHECK(end != std::string::npos);  // every line ends in CR LF
        lines.push_back(crlfText.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool IsHeader(const std::string& line) {
    return !line.empty() && line[0] == '[';
}

// The key of a key line inside a section, or nothing.
std::optional<std::string> KeyOf(const std::string& line) {
    const size_t eq = line.find('=');
    if (IsHeader(line) || eq == std::string::npos) return std::nullopt;
    return line.substr(0, eq);
}

struct Write {
    std::string section, key, value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string_view in = velk_fuzz::Bytes(data + 2, size - 2);
    const size_t textLength = std::min<size_t>(data[0] | (data[1] << 8), in.size());
    const std::string_view text = in.substr(0, textLength);
    std::string_view rest = in.substr(textLength);

    const app::TIniFile original = app::TIniFile::Parse(text);
    const std::string originalBytes = original.Bytes();
    VELK_FUZZ_CHECK(app::TIniFile::Parse(originalBytes).Bytes() == originalBytes);

    app::TIniFile ini = original;
    std::vector<Write> accepted;
    while (rest.size() >= 3 && accepted.size() < 64) {
        size_t lengths[3] = {static_cast<uint8_t>(rest[0]), static_cast<uint8_t>(rest[1]),
                             static_cast<uint8_t>(rest[2])};
        rest.remove_prefix(3);
        std::string parts[3];
        for (int i = 0; i < 3; ++i) {
            const size_t n = std::min(lengths[i], rest.size());
            parts[i] = std::string(rest.substr(0, n));
            rest.remove_prefix(n);
        }
        const Write w{parts[0], parts[1], parts[2]};
        const std::string before = ini.Bytes();
        bool refused = false;
        try {
            ini.Write(w.section, w.key, w.value);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        VELK_FUZZ_CHECK(refused == Refusable(w.section, w.key, w.value));
        if (refused) {
            VELK_FUZZ_CHECK(ini.Bytes() == before);
            continue;
        }
        VELK_FUZZ_CHECK(ini.Read(w.section, w.key) == w.value);
        accepted.push_back(w);
    }

    const std::string bytes = ini.Bytes();
    const app::TIniFile reread = app::TIniFile::Parse(bytes);
    VELK_FUZZ_CHECK(reread.Bytes() == bytes);

    // Each write's last word on its key stands.
    const auto sameKey = [](const Write& a, const std::string& section, const std::string& key) {
        return Folded(a.section) == Folded(section) && Folded(a.key) == Folded(key);
    };
    for (size_t i = 0; i < accepted.size(); ++i) {
        bool overwritten = false;
        for (size_t j = i + 1; j < accepted.size() && !overwritten; ++j)
            overwritten = sameKey(accepted[j], accepted[i].section, accepted[i].key);
        if (overwritten) continue;
        VELK_FUZZ_CHECK(ini.Read(accepted[i].section, accepted[i].key) == accepted[i].value);
        VELK_FUZZ_CHECK(reread.Read(accepted[i].section, accepted[i].key) == accepted[i].value);
        // Spelled with its letters upper-cased, the names find the same value.
        VELK_FUZZ_CHECK(reread.Read(Folded(accepted[i].section), Folded(accepted[i].key)) ==
                        accepted[i].value);
    }

    // Keys of the text that no write named read as before.
    const std::vector<std::string> before = Lines(originalBytes);
    std::optional<std::string> section;
    for (const std::string& line : before) {
        if (IsHeader(line)) {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const std::optional<std::string> key = KeyOf(line);
        if (!section || !key) continue;
        bool written = false;
        for (const Write& w : accepted) written = written || sameKey(w, *section, *key);
        if (!written) VELK_FUZZ_CHECK(reread.Read(*section, *key) == original.Read(*section, *key));
    }

    // The text's lines in order; a key line may only give way to a line of the same key.
    const std::vector<std::string> after = Lines(bytes);
    size_t at = 0;
    for (const std::string& line : before) {
        const std::optional<std::string> key = KeyOf(line);
        bool found = false;
        while (at < after.size() && !found) {
            const std::optional<std::string> newKey = KeyOf(after[at]);
            found = after[at] == line || (key && newKey && Folded(*key) == Folded(*newKey));
            ++at;
        }
        VELK_FUZZ_CHECK(found);
    }
    VELK_FUZZ_CHECK(after.size() >= before.size());
    return 0;
}
