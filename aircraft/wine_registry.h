// A reader of Wine's registry files (system.reg, user.reg: "WINE REGISTRY Version 2").
//
// A file is a list of keys, each "[Key\\Path] stamp" followed by value lines "Name"=DATA or
// @=DATA (the default value). Only string data is kept: "..." and str(2):"..."; any other type is
// no value. Strings use the escapes \\ \" \n \r \t \a \b \e \f \v, octal \OOO and \x with one to
// four hex digits (UTF-16 code units); other bytes are UTF-8. Key and value names compare without
// regard to ASCII case. Values come out as CP932, "?" where CP932 lacks a character.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "aircraft/install_search.h"

namespace aircraft {

class WineRegistryFile {
public:
    // Parses the bytes of one .reg file; malformed lines are skipped.
    void Parse(std::string_view bytes);
    // Whether the key (relative to the file's root, `\` separated) holds the string value;
    // valueName empty means the default value.
    bool Find(std::string_view key, std::string_view valueName, std::string& value) const;
    size_t KeyCount() const { return keys_.size(); }

private:
    // Upper-cased key -> (upper-cased value name, "" for @) -> CP932 value.
    std::map<std::string, std::map<std::string, std::string>> keys_;
};

// Decodes a quoted registry string starting at s[i] == '"'; on success i is past the closing
// quote and the text is CP932. Exposed for tests.
bool ParseRegString(std::string_view s, size_t& i, std::string& cp932);

// The registry of a prefix: system.reg for HKEY_LOCAL_MACHINE, user.reg for HKEY_CURRENT_USER,
// HKEY_CLASSES_ROOT as Software\Classes of user.reg, then of system.reg. The 32-bit view
// (Software\Wow6432Node\..., Software\Classes\Wow6432Node\...) is looked at first.
class WineRegistry {
public:
    WineRegistry() = default;
    // Reads prefix/system.reg and prefix/user.reg (prefix ending in `/`); missing files are empty.
    explicit WineRegistry(const std::string& prefix);
    WineRegistry(std::string_view systemReg, std::string_view userReg);

    std::string ReadString(RegistryRoot root, const std::string& key,
                           const std::string& valueName) const;

private:
    WineRegistryFile system_, user_;
};

}  // namespace aircraft
