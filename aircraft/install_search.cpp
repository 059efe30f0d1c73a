// The search for the installation.
#include "aircraft/install_search.h"

#include "aircraft/cp932_text.h"
#include "aircraft/errors.h"
#include "aircraft/texts.h"

namespace aircraft {

std::string FolderPart(std::string_view path) {
    const size_t last = FindLastChar(path, "\\:");
    if (last == std::string_view::npos) return {};
    std::string out(path.substr(0, last + 1));
    if (out.back() != '\\') out += '\\';
    return out;
}

std::string ServerRegistrationRoute(const InstallSearchOps& ops) {
    const std::string clsid =
        ops.ReadRegistryString(RegistryRoot::ClassesRoot, "AirCraft.Application\\Clsid", "");
    if (clsid.empty()) return {};
    std::string server = ops.ReadRegistryString(RegistryRoot::ClassesRoot,
                                                "CLSID\\" + clsid + "\\LocalServer32", "");
    // A quoted program path (one with blanks in it) ends at its closing quote.
    if (!server.empty() && server[0] == '"') {
        const std::string_view quoted = std::string_view(server).substr(1);
        server = std::string(quoted.substr(0, quoted.find('"')));
    }
    return FolderPart(server);
}

std::string UninstallLogRoute(const InstallSearchOps& ops) {
    const std::string value = ops.ReadRegistryString(
        RegistryRoot::LocalMachine,
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AirCraft 97", "UninstallString");
    const size_t at = value.find("unvise.exe");
    if (at == std::string::npos) return {};
    // The log's name follows the program's name and a switch of three characters (" /U").
    if (at + 13 >= value.size()) return {};
    const std::string logName = value.substr(at + 13);
    std::string folder;
    const bool opened = ops.ReadInstallLog(logName, [&](std::string_view line) {
        if (line.find("0=") == std::string_view::npos ||
            line.find("\\AirCraft.exe") == std::string_view::npos)
            return true;
        folder = FolderPart(line.substr(2));
        return false;
    });
    if (!opened) throw EFileOpenError(text::FileCannotOpen(), Cp932ToUtf8Display(logName), logName);
    return folder;
}

std::string StartMenuRoute(const InstallSearchOps& ops) {
    std::string link = ops.ReadRegistryString(
        RegistryRoot::CurrentUser,
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs");
    if (!link.empty() && !EndsWithChar(link, '\\')) link += '\\';
    link += "AirCraft 97\\AirCraft 97.lnk";
    return FolderPart(ops.ResolveShortcutPath(link));
}

std::string FindAirCraftFolder(const InstallSearchOps& ops) {
    for (auto route : {ServerRegistrationRoute, UninstallLogRoute, StartMenuRoute}) {
        std::string folder = route(ops);
        if (!folder.empty()) return folder;
    }
    return {};
}

}  // namespace aircraft
