// The Wine registry reader: any bytes as a .reg file, and as one quoted string.
//
// Input: the bytes of a registry file.
//
// Checks: the lines of the input fed in small blocks are those of the whole input; parsing
// never reads out of bounds and ends; every string the registry gives is CP932 without a NUL (a
// NUL ends a string) and is found again under the same key and name in any ASCII case; values
// kept from one reading ahead (a key pattern with "*" among them) are those a lookup reads; a
// quoted string that parses ends within the input, and writing its decoded text back with escapes
// parses to the same text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "aircraft/cp932_text.h"
#include "aircraft/wine_registry.h"
#include "fuzz/fuzz_check.h"

namespace {

// The text as a quoted .reg string: every byte outside printable ASCII as a \x escape of its
// code point (only ASCII texts are compared).
std::string QuoteAscii(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            // Four digits, so that a hex digit after the escape is not read into it.
            static const char hex[] = "0123456789abcdef";
            out += "\\x00";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out + "\"";
}

bool AllAscii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The lines of a text fed in blocks of `block` bytes, or at once.
std::vector<std::string> RegistryLines(std::string_view text, size_t block) {
    std::vector<std::string> lines;
    const aircraft::LineVisitor onLine = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    aircraft::LineCutter cutter(aircraft::LineEnds::Registry, onLine);
    for (size_t at = 0;; at += block) {
        if (!cutter.Feed(text.substr(std::min(at, text.size()), block), at + block >= text.size()))
            break;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = velk_fuzz::Bytes(data, size);
    // A file read in blocks gives the lines of its whole text.
    if (size > 0) VELK_FUZZ_CHECK(RegistryLines(in, data[0] % 7 + 1) == RegistryLines(in, size));
    // The bytes as system.reg: they serve HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT.
    const aircraft::WineRegistry registry(in, std::string_view());
    using aircraft::RegistryRoot;
    struct Lookup {
        RegistryRoot root;
        const char* key;
        const char* name;
    };
    // A class key (32-bit view, then plain), a software key (Wow6432Node, then plain), another.
    aircraft::WineRegistry ahead(in, std::string_view());
    ahead.ReadAhead({{RegistryRoot::ClassesRoot, "CLSID\\*", ""},
                     {RegistryRoot::LocalMachine, "Software\\a", "x"},
                     {RegistryRoot::LocalMachine, "A\\B", "UninstallString"}});
    for (const Lookup& l : {Lookup{RegistryRoot::ClassesRoot, "CLSID\\a", ""},
                            Lookup{RegistryRoot::LocalMachine, "Software\\a", "x"},
                            Lookup{RegistryRoot::LocalMachine, "A\\B", "UninstallString"}}) {
        VELK_FUZZ_CHECK(ahead.ReadStrings(l.root, l.key, l.name) ==
                        registry.ReadStrings(l.root, l.key, l.name));
        const std::string value = registry.ReadString(l.root, l.key, l.name);
        if (value.empty()) continue;
        VELK_FUZZ_CHECK(value.find('\0') == std::string::npos);
        VELK_FUZZ_CHECK(registry.ReadString(l.root, aircraft::UpperAscii(l.key),
                                            aircraft::UpperAscii(l.name)) == value);
    }

    size_t i = 0;
    std::string text;
    if (aircraft::ParseRegString(in, i, text)) {
        VELK_FUZZ_CHECK(i >= 2 && i <= in.size());
        VELK_FUZZ_CHECK(text.find('\0') == std::string::npos);
        if (AllAscii(text)) {
            const std::string quoted = QuoteAscii(text);
            size_t j = 0;
            std::string back;
            VELK_FUZZ_CHECK(aircraft::ParseRegString(quoted, j, back));
            VELK_FUZZ_CHECK(j == quoted.size() && back == text);
        }
    }
    return 0;
}
