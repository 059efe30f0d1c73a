// A reader of Wine's registry files (system.reg, user.reg: "WINE REGISTRY Version 2").
//
// A file is a list of keys, each "[Key\\Path] stamp" followed by value lines "Name"=DATA or
// @=DATA (the default value). Only string data is kept: "..." and str(2):"..."; any other type is
// no value. Strings use the escapes \\ \" \n \r \t \a \b \e \f \v, octal \OOO and \x with one to
// four hex digits (UTF-16 code units); other bytes are UTF-8. Key and value names compare without
// regard to ASCII case. Values come out as CP932, "?" where CP932 lacks a character.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aircraft/cp932_text.h"
#include "aircraft/install_search.h"

namespace aircraft {

class WineRegistryFile {
public:
    WineRegistryFile() = default;
    // The file at path, read anew line by line for every lookup, so that memory holds one line
    // whatever the file's size; a file that cannot be read holds nothing.
    static WineRegistryFile At(std::string path);
    // These bytes (copied); malformed lines are skipped.
    void Parse(std::string_view bytes);
    // For each key (relative to the file's root, `\` separated), the string value valueName
    // (empty: the default value), found in one pass; nullopt where there is none.
    std::vector<std::optional<std::string>> FindEach(const std::vector<std::string>& keys,
                                                     std::string_view valueName) const;
    // Whether the key holds the string value.
    bool Find(std::string_view key, std::string_view valueName, std::string& value) const;

private:
    void Lines(const LineVisitor& onLine) const;

    std::string path_;
    std::string bytes_;
    bool onDisk_ = false;
};

// Decodes a quoted registry string starting at s[i] == '"'; on success i is past the closing
// quote and the text is CP932. Exposed for tests.
bool ParseRegString(std::string_view s, size_t& i, std::string& cp932);

// The registry of a prefix: system.reg for HKEY_LOCAL_MACHINE, user.reg for HKEY_CURRENT_USER,
// HKEY_CLASSES_ROOT as Software\Classes of user.reg, then of system.reg. The 32-bit view
// (Software\Wow6432Node\..., Software\Classes\Wow6432Node\...) is looked at first. A lookup
// reads each file it needs once.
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
