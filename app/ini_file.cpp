// The INI text as a list of lines without their ends; reading and writing look the lines up in
// place, so everything not written is kept as it was.
#include "app/ini_file.h"

#include <stdexcept>

#include "sjis/sjis.h"

namespace app {
namespace {

unsigned char FoldAscii(unsigned char b) {
    return b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b;
}

// Names compare with ASCII letters folded, but never the second byte of a double-byte
// character: folding those would make different CP932 names equal.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (sjis::IsLeadByte(x)) {
            if (x != y) return false;
            if (++i < a.size() && a[i] != b[i]) return false;
            continue;
        }
        if (FoldAscii(x) != FoldAscii(y)) return false;
    }
    return true;
}

// A line whose first byte is "[" opens a section; its name runs to the first "]" or the end.
bool IsSectionLine(const std::string& line) {
    return !line.empty() && line[0] == '[';
}

std::string_view SectionName(const std::string& line) {
    std::string_view name(line);
    name.remove_prefix(1);
    return name.substr(0, name.find(']'));
}

bool HasLineEnd(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

TIniFile TIniFile::Parse(std::string_view bytes) {
    TIniFile ini;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            ini.lines_.emplace_back(bytes.substr(start));
            break;
        }
        ini.lines_.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return ini;
}

namespace {

// The range [first, last) of the lines of the first section named `section`: first is its
// header's index, last the next header's (or the end). Both npos when there is none.
void FindSection(const std::vector<std::string>& lines, std::string_view section, size_t& first,
                 size_t& last) {
    first = last = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!IsSectionLine(lines[i])) continue;
        if (first != std::string::npos) {
            last = i;
            return;
        }
        if (SameName(SectionName(lines[i]), section)) first = i;
    }
    if (first != std::string::npos) last = lines.size();
}

// The index of the first line in (first, last) that holds key, or npos.
size_t FindKey(const std::vector<std::string>& lines, size_t first, size_t last,
               std::string_view key) {
    for (size_t i = first + 1; i < last; ++i) {
        const size_t eq = lines[i].find('=');
        if (eq != std::string::npos && SameName(std::string_view(lines[i]).substr(0, eq), key))
            return i;
    }
    return std::string::npos;
}

}  // namespace

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
    size_t first, last;
    FindSection(lines_, section, first, last);
    if (first == std::string::npos) return std::nullopt;
    const size_t at = FindKey(lines_, first, last, key);
    if (at == std::string::npos) return std::nullopt;
    return lines_[at].substr(lines_[at].find('=') + 1);
}

void TIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value))
        throw std::invalid_argument("INI name or value holds a line end");
    if (section.find(']') != std::string_view::npos)
        throw std::invalid_argument("INI section name holds ']'");
    if (key.find('=') != std::string_view::npos || (!key.empty() && key[0] == '['))
        throw std::invalid_argument("INI key name holds '=' or starts with '['");

    std::string line(key);
    line += '=';
    line += value;

    size_t first, last;
    FindSection(lines_, section, first, last);
    if (first == std::string::npos) {
        std::string header = "[";
        header += section;
        header += ']';
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(line));
        return;
    }
    const size_t at = FindKey(lines_, first, last, key);
    if (at != std::string::npos) {
        lines_[at] = std::move(line);
        return;
    }
    // After the section's last non-empty line, so the blank lines before the next section stay
    // where they are.
    size_t insertAt = last;
    while (insertAt > first + 1 && lines_[insertAt - 1].empty()) --insertAt;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

std::string TIniFile::Bytes() const {
    std::string out;
    for (const std::string& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace app
