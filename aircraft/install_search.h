// The search for the terminal program's installation: three routes tried in a fixed order (the
// automation server's registration, the uninstall entry's install log, the start-menu shortcut),
// written against small operations so that any registry and any shortcut reader can answer.
//
// Everything here is CP932 Windows text: keys, values, paths with `\`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace aircraft {

enum class RegistryRoot { ClassesRoot, LocalMachine, CurrentUser };

struct InstallSearchOps {
    // One string value of a key (valueName empty: the key's default value); empty when the key,
    // the value or a string is missing.
    std::function<std::string(RegistryRoot root, const std::string& key,
                              const std::string& valueName)>
        ReadRegistryString;
    // Every value the registry holds for the key, in the order ReadRegistryString prefers them
    // (32-bit view before the plain key, and so on), empty ones left out. Optional: without it
    // the one value ReadRegistryString gives is all there is.
    std::function<std::vector<std::string>(RegistryRoot root, const std::string& key,
                                           const std::string& valueName)>
        ReadRegistryStrings;
    // The target path of a shortcut file, or empty on any failure.
    std::function<std::string(const std::string& shortcutPath)> ResolveShortcutPath;
    // Hands the lines of the install log named by the uninstall entry to onLine (CR LF, CR or LF
    // ending them, a NUL ending the text) until it returns false; false when the log cannot be
    // opened.
    std::function<bool(const std::string& path,
                       const std::function<bool(std::string_view line)>& onLine)>
        ReadInstallLog;
};

// A registry value the search may read; a key name "*" stands for any one name (the class id).
struct RegistryQuery {
    RegistryRoot Root;
    std::string Key;
    std::string ValueName;
};
// Every value the routes read, so that a registry can gather them in one reading.
const std::vector<RegistryQuery>& SearchRegistryQueries();

// The part of a path up to and including its last `\` or `:`, with `\` appended unless it ends
// in one; empty for a path with neither.
std::string FolderPart(std::string_view path);

// The main folder (ending in `\`) or empty. Throws EFileOpenError ("ﾌｧｲﾙ %s は開けません")
// when the install log named by the uninstall entry cannot be opened; route 3 is then not tried.
std::string FindAirCraftFolder(const InstallSearchOps& ops);

// The single routes, for tests.
std::string ServerRegistrationRoute(const InstallSearchOps& ops);
std::string UninstallLogRoute(const InstallSearchOps& ops);
std::string StartMenuRoute(const InstallSearchOps& ops);

}  // namespace aircraft
