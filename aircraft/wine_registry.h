// A reader of Wine's registry files (system.reg, user.reg: "WINE REGISTRY Version 2").
//
// A file is a list of keys, each "[Key\\Path] stamp" followed by value lines "Name"=DATA or
// @=DATA (the default value). Only string data is kept: "..." and str(2):"..."; any other type is
// no value. Strings use the escapes \\ \" \n \r \t \a \b \e \f \v, octal \OOO and \x with one to
// four hex digits (UTF-16 code units); other bytes are UTF-8. Key and value names compare without
// regard to ASCII case. Values come out as CP932, "?" where CP932 lacks a character.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aircraft/cp932_text.h"
#include "aircraft/install_search.h"

namespace aircraft {

class WineRegistryFile {
public:
    // Hands the file's lines to a visitor, from the start, until it returns false.
    using Source = std::function<void(const LineVisitor& onLine)>;

    WineRegistryFile() = default;
    // The file at path, read line by line for each reading, so that memory holds one line
    // whatever the file's size; a file that cannot be read holds nothing.
    static WineRegistryFile At(std::string path);
    // Lines from elsewhere (a test counting its readings, say).
    static WineRegistryFile From(Source source);
    // These bytes (copied); malformed lines are skipped.
    void Parse(std::string_view bytes);
    // For each key (relative to the file's root, `\` separated), the string value valueName
    // (empty: the default value), found in one reading; nullopt where there is none.
    std::vector<std::optional<std::string>> FindEach(const std::vector<std::string>& keys,
                                                     std::string_view valueName) const;
    // Whether the key holds the string value.
    bool Find(std::string_view key, std::string_view valueName, std::string& value) const;

    // The values of the keys the patterns name (upper-cased keys; a name "*" stands for any one
    // name) kept from one reading, so that lookups among them read nothing more. Past
    // kMaxKeptBytes nothing is kept and lookups read the file as before.
    struct Pattern {
        std::string Key;
        std::string ValueName;
    };
    void ReadAhead(const std::vector<Pattern>& patterns);
    // The kept value when a pattern covers the key and value: true, with value nullopt when the
    // file has none.
    bool Kept(const std::string& upperKey, std::string_view valueName,
              std::optional<std::string>& value) const;

    static constexpr size_t kMaxKeptBytes = size_t{1} << 20;

private:
    void Lines(const LineVisitor& onLine) const;

    Source source_;
    std::vector<Pattern> patterns_;  // covered by kept_
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> kept_;
};

// Decodes a quoted registry string starting at s[i] == '"'; on success i is past the closing
// quote and the text is CP932. Exposed for tests.
bool ParseRegString(std::string_view s, size_t& i, std::string& cp932);

// The registry of a prefix: system.reg for HKEY_LOCAL_MACHINE, user.reg for HKEY_CURRENT_USER,
// HKEY_CLASSES_ROOT as Software\Classes of user.reg, then of system.reg. The 32-bit view
// (Software\Wow6432Node\..., Software\Classes\Wow6432Node\...) is looked at first. A lookup
// reads each file it needs once; after ReadAhead, lookups of the values it named read nothing.
class WineRegistry {
public:
    WineRegistry() = default;
    // Reads prefix/system.reg and prefix/user.reg (prefix ending in `/`); missing files are empty.
    explicit WineRegistry(const std::string& prefix);
    WineRegistry(std::string_view systemReg, std::string_view userReg);
    WineRegistry(WineRegistryFile systemReg, WineRegistryFile userReg);

    // The first value of ReadStrings, or empty.
    std::string ReadString(RegistryRoot root, const std::string& key,
                           const std::string& valueName) const;
    // Every non-empty value of the key in the order of the places looked at, each text once.
    std::vector<std::string> ReadStrings(RegistryRoot root, const std::string& key,
                                         const std::string& valueName) const;
    // Reads each file once now, keeping the values the queries name.
    void ReadAhead(const std::vector<RegistryQuery>& queries);

private:
    struct Place {
        const WineRegistryFile* file;
        std::string key;  // upper-cased
    };
    std::vector<Place> Places(RegistryRoot root, const std::string& key) const;

    WineRegistryFile system_, user_;
};

}  // namespace aircraft
