// A reader of Wine's registry files.
#include "aircraft/wine_registry.h"

#include <memory>
#include <optional>
#include <vector>

#include "aircraft/cp932_text.h"
#include "aircraft/disk.h"

namespace aircraft {
namespace {

// Gives -1 for any non-hex byte, which ends the \x loop in DecodeEscaped at the first non-digit.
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
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate goes to CodePointToCp932 as it is.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        // ASCII passes through byte for byte; everything else is looked up in CP932.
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
    // Only the text up to the first unescaped ']' is the key; whatever follows it on the line,
    // such as the stamp, is ignored.
    if (line.empty() || line[0] != '[') return false;
    std::vector<char32_t> units;
    size_t i = 1;
    if (!DecodeEscaped(line, i, ']', units)) return false;
    key = UpperAscii(UnitsToCp932(units));
    return true;
}

std::string ParentFreeKey(std::string_view key) {
    // Leading and doubled separators are not part of any name.
    std::string out;
    for (char c : key) {
        // "\A\\B\" becomes "A\B": leading, doubled and trailing separators go, so
        // "[\Software\Foo\]" and "Software\Foo" compare equal.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

}  // namespace

namespace {

// Works on a copy of i and writes it back only on success, so a failed decode leaves the caller's
// position untouched. It fails when no terminator comes or when a backslash is the last byte.
bool DecodeEscaped(std::string_view s, size_t& i, char terminator, std::vector<char32_t>& units) {
    size_t k = i;
    while (k < s.size()) {
        const char c = s[k];
        // The terminator is checked before escapes, so a terminator byte only ends the text when
        // unescaped; \] and \" are kept as characters.
        if (c == terminator) {
            i = k + 1;
            return true;
        }
        if (c != '\\') {
            char32_t cp;
            size_t n = DecodeUtf8(s, k, cp);
            // A byte that does not start valid UTF-8 becomes one code unit of the byte's own
            // value.
            if (n == 0) cp = static_cast<unsigned char>(c), n = 1;
            // Code points past the BMP are split into a surrogate pair, so all units are UTF-16
            // like \x escapes; UnitsToCp932 joins them again. U+1F600 becomes D83D, DE00.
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
                // At most four hex digits are taken: "\x12345" gives 0x1234, then '5' as a
                // character; "\x41g" gives 0x41, then 'g'.
                while (digits < 4 && k < s.size() && HexDigit(s[k]) >= 0) {
                    v = v * 16 + static_cast<char32_t>(HexDigit(s[k]));
                    ++k, ++digits;
                }
                // "\x" without a digit stands for the letter x.
                units.push_back(digits == 0 ? U'x' : v);
                break;
            }
            default:
                // Up to three octal digits: "\101" gives 65, 'A'. "\0" gives 0, which UnitsToCp932
                // treats as the end of the text.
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
                    // A multi-byte UTF-8 character after a backslash is taken whole.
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

// On failure i and cp932 are left as they were.
bool ParseRegString(std::string_view s, size_t& i, std::string& cp932) {
    if (i >= s.size() || s[i] != '"') return false;
    std::vector<char32_t> units;
    size_t k = i + 1;
    if (!DecodeEscaped(s, k, '"', units)) return false;
    cp932 = UnitsToCp932(units);
    i = k;
    return true;
}

WineRegistryFile WineRegistryFile::At(std::string path) {
    // The path is captured by value and read anew on every call to Lines; nothing is cached
    // between lookups.
    return From([path = std::move(path)](const LineVisitor& onLine) {
        ReadLines(path, LineEnds::Registry, onLine);
    });
}

WineRegistryFile WineRegistryFile::From(Source source) {
    WineRegistryFile file;
    file.source_ = std::move(source);
    return file;
}

void WineRegistryFile::Parse(std::string_view bytes) {
    // The shared pointer lets copies of this file share one copy of the bytes. The kept values are
    // dropped because they came from the old source.
    auto text = std::make_shared<const std::string>(bytes);
    source_ = [text](const LineVisitor& onLine) { ForEachLine(*text, LineEnds::Registry, onLine); };
    patterns_.clear();
    kept_.clear();
}

void WineRegistryFile::Lines(const LineVisitor& onLine) const {
    // A default-constructed file has no source, so it yields no lines and every lookup finds
    // nothing.
    if (source_) source_(onLine);
}

namespace {

// A section's key as compared: upper-cased, without empty names; false for a line that is no
// key line.
bool SectionKey(std::string_view line, std::string& key) {
    if (!ParseKeyLine(line, key)) return false;
    key = ParentFreeKey(key);
    return true;
}

// A value line: its upper-cased name and, when it is a string, its text. False for lines that
// hold no value (comments, #time= lines, continuations of hex data).
bool ValueLine(std::string_view line, std::string& name, std::optional<std::string>& value) {
    name.clear();
    size_t i = 0;
    // Callers skip empty lines before calling, so line[0] exists. "@" leaves name empty, which
    // matches an empty valueName.
    if (line[0] == '@') {
        i = 1;
    } else if (line[0] == '"') {
        if (!ParseRegString(line, i, name)) return false;
        name = UpperAscii(name);
    } else {
        return false;
    }
    // The '=' must follow the name directly; a line with anything between them is no value.
    if (i >= line.size() || line[i] != '=') return false;
    ++i;
    // str(2): data is read like a plain quoted string.
    if (line.substr(i, 7) == "str(2):") i += 7;
    std::string text;
    // Lines such as dword: or hex: data still count as values of their name, with no text, so
    // FindEach and ReadAhead record nullopt for them.
    if (i < line.size() && line[i] == '"' && ParseRegString(line, i, text)) {
        value = std::move(text);
    } else {
        value.reset();  // a value of another type
    }
    return true;
}

// Whether an upper-cased key matches a pattern whose name "*" stands for any one name.
bool KeyMatches(std::string_view pattern, std::string_view key) {
    const size_t star = pattern.find('*');
    if (star == std::string_view::npos) return pattern == key;
    const std::string_view before = pattern.substr(0, star), after = pattern.substr(star + 1);
    // The star must cover at least one byte and no separator. For "A\*\B", "A\X\B" matches;
    // "A\X\Y\B" and "A\\B" do not. A second '*' in the pattern compares literally.
    if (key.size() <= before.size() + after.size() || key.substr(0, before.size()) != before ||
        key.substr(key.size() - after.size()) != after)
        return false;
    return FindFirstChar(key.substr(before.size(), key.size() - before.size() - after.size()),
                         '\\') == std::string_view::npos;
}

}  // namespace

std::vector<std::optional<std::string>> WineRegistryFile::FindEach(
    const std::vector<std::string>& keys, std::string_view valueName) const {
    std::vector<std::string> wanted;
    // Wanted keys get the same upper-casing and separator clean-up as section keys, so they
    // compare byte for byte.
    for (const std::string& key : keys) wanted.push_back(ParentFreeKey(UpperAscii(key)));
    const std::string wantedName = UpperAscii(valueName);
    std::vector<std::optional<std::string>> values(keys.size());
    std::vector<size_t> current;  // the wanted keys the section being read belongs to
    Lines([&](std::string_view line) {
        if (line.empty()) return true;
        if (line[0] == '[') {
            // Clearing on every '[' line, even one that fails to parse, stops values below an
            // unwanted or broken header from landing in the previous section's keys.
            current.clear();
            std::string key;
            if (SectionKey(line, key)) {
                for (size_t k = 0; k < wanted.size(); ++k)
                    if (wanted[k] == key) current.push_back(k);
            }
            return true;
        }
        if (current.empty()) return true;
        std::string name;
        std::optional<std::string> value;
        // Within wanted sections the last line with the wanted name wins, as every line is read
        // and the visitor never stops early.
        if (!ValueLine(line, name, value) || name != wantedName) return true;
        // A later value of another type replaces an earlier string.
        for (size_t k : current) values[k] = value;
        return true;
    });
    return values;
}

void WineRegistryFile::ReadAhead(const std::vector<Pattern>& patterns) {
    // Clearing first means that on an empty or oversized read-ahead, patterns_ is empty and Kept
    // reports nothing known, so lookups read the file again.
    patterns_.clear();
    kept_.clear();
    if (patterns.empty()) return;
    std::vector<Pattern> upper;
    for (const Pattern& p : patterns)
        upper.push_back({ParentFreeKey(UpperAscii(p.Key)), UpperAscii(p.ValueName)});
    std::string key;
    std::vector<const Pattern*> current;  // the patterns the section being read matches
    size_t bytes = 0;
    bool tooMuch = false;
    Lines([&](std::string_view line) {
        if (line.empty()) return true;
        if (line[0] == '[') {
            current.clear();
            if (SectionKey(line, key)) {
                for (const Pattern& p : upper)
                    if (KeyMatches(p.Key, key)) current.push_back(&p);
            }
            return true;
        }
        if (current.empty()) return true;
        std::string name;
        std::optional<std::string> value;
        if (!ValueLine(line, name, value)) return true;
        for (const Pattern* p : current) {
            if (p->ValueName != name) continue;
            // The texts and what the map spends on an entry besides.
            bytes += key.size() + name.size() + (value ? value->size() : 0) + 128;
            if (bytes > kMaxKeptBytes) {
                tooMuch = true;
                return false;
            }
            // Non-string values are kept as nullopt, so Kept can answer "none" without reading.
            // The break stops overlapping patterns from counting one line twice.
            kept_[{key, name}] = value;
            break;
        }
        return true;
    });
    if (tooMuch) {
        kept_.clear();
        return;
    }
    // Patterns are set only after a complete read, which keeps every pattern covered by kept_.
    patterns_ = std::move(upper);
}

bool WineRegistryFile::Kept(const std::string& upperKey, std::string_view valueName,
                            std::optional<std::string>& value) const {
    // Only separators are cleaned here; the key must already be upper-cased to match kept_.
    const std::string key = ParentFreeKey(upperKey);
    const std::string name = UpperAscii(valueName);
    for (const Pattern& p : patterns_) {
        if (p.ValueName != name || !KeyMatches(p.Key, key)) continue;
        const auto it = kept_.find({key, name});
        // A covered key missing from kept_ had no such value during the read-ahead, so the answer
        // is a known nullopt.
        value = it == kept_.end() ? std::nullopt : it->second;
        return true;
    }
    return false;
}

bool WineRegistryFile::Find(std::string_view key, std::string_view valueName,
                            std::string& value) const {
    // True only for a string value; an absent value or one of another type gives false.
    const std::optional<std::string> found = FindEach({std::string(key)}, valueName)[0];
    if (!found) return false;
    value = *found;
    return true;
}

// Only paths are stored here; the files are first read by a lookup or ReadAhead.
WineRegistry::WineRegistry(const std::string& prefix)
    : system_(WineRegistryFile::At(prefix + "system.reg")),
      user_(WineRegistryFile::At(prefix + "user.reg")) {}

WineRegistry::WineRegistry(std::string_view systemReg, std::string_view userReg) {
    system_.Parse(systemReg);
    user_.Parse(userReg);
}

WineRegistry::WineRegistry(WineRegistryFile systemReg, WineRegistryFile userReg)
    : system_(std::move(systemReg)), user_(std::move(userReg)) {}

std::vector<WineRegistry::Place> WineRegistry::Places(RegistryRoot root,
                                                      const std::string& key) const {
    // "Software\Foo" becomes "SOFTWARE\FOO" here.
    const std::string upper = UpperAscii(ParentFreeKey(key));
    std::vector<Place> places;
    // For ClassesRoot the places come in this order: user and system below Wow6432Node, then user
    // and system without it.
    if (root == RegistryRoot::ClassesRoot) {
        // A 32-bit installer's classes, its ProgIDs as well as its class ids, live in the
        // 32-bit view.
        for (const std::string& candidate :
             {"SOFTWARE\\CLASSES\\WOW6432NODE\\" + upper, "SOFTWARE\\CLASSES\\" + upper}) {
            places.push_back({&user_, candidate});
            places.push_back({&system_, candidate});
        }
    } else {
        const WineRegistryFile* file = root == RegistryRoot::LocalMachine ? &system_ : &user_;
        // A 32-bit installer in a 64-bit prefix writes below Wow6432Node.
        if (upper.rfind("SOFTWARE\\", 0) == 0 && upper.rfind("SOFTWARE\\WOW6432NODE\\", 0) != 0)
            places.push_back({file, "SOFTWARE\\WOW6432NODE\\" + upper.substr(9)});
        places.push_back({file, upper});
    }
    return places;
}

void WineRegistry::ReadAhead(const std::vector<RegistryQuery>& queries) {
    std::vector<WineRegistryFile::Pattern> system, user;
    for (const RegistryQuery& q : queries) {
        for (const Place& place : Places(q.Root, q.Key))
            (place.file == &system_ ? system : user).push_back({place.key, q.ValueName});
    }
    system_.ReadAhead(system);
    user_.ReadAhead(user);
}

std::vector<std::string> WineRegistry::ReadStrings(RegistryRoot root, const std::string& key,
                                                   const std::string& valueName) const {
    const std::vector<Place> places = Places(root, key);
    std::vector<std::optional<std::string>> values(places.size());
    std::vector<bool> known(places.size());
    // Places the read-ahead covers are answered from memory first.
    for (size_t p = 0; p < places.size(); ++p)
        known[p] = places[p].file->Kept(places[p].key, valueName, values[p]);
    // Each file not read ahead for these places is read once, for all of them.
    for (size_t p = 0; p < places.size(); ++p) {
        if (known[p]) continue;
        std::vector<std::string> keys;
        std::vector<size_t> at;
        // Every uncovered place in the same file joins one FindEach. A ClassesRoot lookup with
        // nothing kept reads user.reg once for its two places and system.reg once for the other
        // two.
        for (size_t q = p; q < places.size(); ++q) {
            if (known[q] || places[q].file != places[p].file) continue;
            keys.push_back(places[q].key);
            at.push_back(q);
        }
        const std::vector<std::optional<std::string>> found =
            places[p].file->FindEach(keys, valueName);
        for (size_t k = 0; k < at.size(); ++k) {
            values[at[k]] = found[k];
            known[at[k]] = true;
        }
    }
    std::vector<std::string> out;
    for (const std::optional<std::string>& v : values) {
        // Empty strings are skipped, and a repeated text keeps only its first position, so the
        // order follows Places.
        if (!v || v->empty()) continue;
        bool seen = false;
        for (const std::string& o : out) seen = seen || o == *v;
        if (!seen) out.push_back(*v);
    }
    return out;
}

std::string WineRegistry::ReadString(RegistryRoot root, const std::string& key,
                                     const std::string& valueName) const {
    // The first place in Places order with a non-empty value wins.
    std::vector<std::string> values = ReadStrings(root, key, valueName);
    return values.empty() ? std::string() : std::move(values.front());
}

}  // namespace aircraft
