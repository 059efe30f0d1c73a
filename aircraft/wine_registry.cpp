// A reader of Wine's registry files.
#include "aircraft/wine_registry.h"

#include <vector>

#include "aircraft/cp932_text.h"
#include "aircraft/disk.h"

namespace aircraft {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UTF-16 code units (with surrogate pairs) to CP932; a NUL ends the text as it would a C string.
std::string UnitsToCp932(const std::vector<char32_t>& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp == 0) break;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            out += CodePointToCp932(cp);
        }
    }
    return out;
}

// Decodes escaped text from s[i] up to the unescaped terminator; i ends past the terminator.
bool DecodeEscaped(std::string_view s, size_t& i, char terminator, std::vector<char32_t>& units);

// A key path as written between brackets: names separated by (escaped) backslashes. Returns the
// upper-cased CP932 key, or false.
bool ParseKeyLine(std::string_view line, std::string& key) {
    if (line.empty() || line[0] != '[') return false;
    std::vector<char32_t> units;
    size_t i = 1;
    if (!DecodeEscaped(line, i, ']', units)) return false;
    key = UpperAscii(UnitsToCp932(units));
    return true;
}

std::vector<std::string_view> RegLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t e = bytes.find('\n', i);
        if (e == std::string_view::npos) e = bytes.size();
        std::string_view line = bytes.substr(i, e - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        i = e + 1;
    }
    return lines;
}

std::string ParentFreeKey(std::string_view key) {
    // Leading and doubled separators are not part of any name.
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

}  // namespace

namespace {

bool DecodeEscaped(std::string_view s, size_t& i, char terminator, std::vector<char32_t>& units) {
    size_t k = i;
    while (k < s.size()) {
        const char c = s[k];
        if (c == terminator) {
            i = k + 1;
            return true;
        }
        if (c != '\\') {
            char32_t cp;
            size_t n = DecodeUtf8(s, k, cp);
            if (n == 0) cp = static_cast<unsigned char>(c), n = 1;
            if (cp >= 0x10000) {
                units.push_back(0xD800 + ((cp - 0x10000) >> 10));
                units.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                units.push_back(cp);
            }
            k += n;
            continue;
        }
        if (++k >= s.size()) return false;
        const char e = s[k];
        switch (e) {
            case 'a':
                units.push_back('\a'), ++k;
                break;
            case 'b':
                units.push_back('\b'), ++k;
                break;
            case 'e':
                units.push_back(0x1B), ++k;
                break;
            case 'f':
                units.push_back('\f'), ++k;
                break;
            case 'n':
                units.push_back('\n'), ++k;
                break;
            case 'r':
                units.push_back('\r'), ++k;
                break;
            case 't':
                units.push_back('\t'), ++k;
                break;
            case 'v':
                units.push_back('\v'), ++k;
                break;
            case 'x': {
                ++k;
                char32_t v = 0;
                int digits = 0;
                while (digits < 4 && k < s.size() && HexDigit(s[k]) >= 0) {
                    v = v * 16 + static_cast<char32_t>(HexDigit(s[k]));
                    ++k, ++digits;
                }
                units.push_back(digits == 0 ? U'x' : v);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    char32_t v = 0;
                    int digits = 0;
                    while (digits < 3 && k < s.size() && s[k] >= '0' && s[k] <= '7') {
                        v = v * 8 + static_cast<char32_t>(s[k] - '0');
                        ++k, ++digits;
                    }
                    units.push_back(v);
                } else {
                    // \\, \" and any other byte stand for themselves.
                    char32_t cp;
                    size_t n = DecodeUtf8(s, k, cp);
                    if (n == 0) cp = static_cast<unsigned char>(e), n = 1;
                    units.push_back(cp);
                    k += n;
                }
        }
    }
    return false;
}

}  // namespace

bool ParseRegString(std::string_view s, size_t& i, std::string& cp932) {
    if (i >= s.size() || s[i] != '"') return false;
    std::vector<char32_t> units;
    size_t k = i + 1;
    if (!DecodeEscaped(s, k, '"', units)) return false;
    cp932 = UnitsToCp932(units);
    i = k;
    return true;
}

void WineRegistryFile::Parse(std::string_view bytes) {
    std::map<std::string, std::string>* current = nullptr;
    for (std::string_view line : RegLines(bytes)) {
        if (line.empty()) continue;
        if (line[0] == '[') {
            std::string key;
            current = ParseKeyLine(line, key) ? &keys_[ParentFreeKey(key)] : nullptr;
            continue;
        }
        if (current == nullptr) continue;
        std::string name;
        size_t i = 0;
        if (line[0] == '@') {
            i = 1;
        } else if (line[0] == '"') {
            if (!ParseRegString(line, i, name)) continue;
            name = UpperAscii(name);
        } else {
            continue;  // comments, #time= lines, continuations of hex data
        }
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        std::string_view data = line.substr(i);
        if (data.substr(0, 7) == "str(2):") i += 7;
        std::string value;
        if (i < line.size() && line[i] == '"' && ParseRegString(line, i, value)) {
            (*current)[name] = value;
        } else {
            current->erase(name);  // another type replaces an earlier string
        }
    }
}

bool WineRegistryFile::Find(std::string_view key, std::string_view valueName,
                            std::string& value) const {
    const auto k = keys_.find(ParentFreeKey(UpperAscii(key)));
    if (k == keys_.end()) return false;
    const auto v = k->second.find(UpperAscii(valueName));
    if (v == k->second.end()) return false;
    value = v->second;
    return true;
}

WineRegistry::WineRegistry(const std::string& prefix) {
    std::string bytes;
    if (ReadWholeFile(prefix + "system.reg", bytes) == ReadResult::Ok) system_.Parse(bytes);
    if (ReadWholeFile(prefix + "user.reg", bytes) == ReadResult::Ok) user_.Parse(bytes);
}

WineRegistry::WineRegistry(std::string_view systemReg, std::string_view userReg) {
    system_.Parse(systemReg);
    user_.Parse(userReg);
}

std::string WineRegistry::ReadString(RegistryRoot root, const std::string& key,
                                     const std::string& valueName) const {
    const std::string upper = UpperAscii(ParentFreeKey(key));
    struct Place {
        const WineRegistryFile* file;
        std::string key;
    };
    std::vector<Place> places;
    auto both = [&](const std::string& k32, const std::string& k) {
        // A 32-bit installer in a 64-bit prefix writes below Wow6432Node.
        if (!k32.empty()) places.push_back({nullptr, k32});
        places.push_back({nullptr, k});
    };
    if (root == RegistryRoot::ClassesRoot) {
        // A 32-bit installer's classes, its ProgIDs as well as its class ids, live in the
        // 32-bit view.
        const std::string k32 = "SOFTWARE\\CLASSES\\WOW6432NODE\\" + upper;
        const std::string k = "SOFTWARE\\CLASSES\\" + upper;
        for (const std::string& candidate : {k32, k}) {
            places.push_back({&user_, candidate});
            places.push_back({&system_, candidate});
        }
    } else {
        const WineRegistryFile* file = root == RegistryRoot::LocalMachine ? &system_ : &user_;
        const bool software =
            upper.rfind("SOFTWARE\\", 0) == 0 && upper.rfind("SOFTWARE\\WOW6432NODE\\", 0) != 0;
        both(software ? "SOFTWARE\\WOW6432NODE\\" + upper.substr(9) : "", upper);
        for (Place& p : places) p.file = file;
    }
    for (const Place& p : places) {
        std::string value;
        if (p.file->Find(p.key, valueName, value) && !value.empty()) return value;
    }
    return {};
}

}  // namespace aircraft
