// The search for the installation.
#include "aircraft/install_search.h"

#include "aircraft/cp932_text.h"
#include "aircraft/errors.h"
#include "aircraft/texts.h"

namespace aircraft {
namespace {

const std::string kProgIdKey = "AirCraft.Application\\Clsid";
const std::string kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AirCraft 97";
const std::string kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string ServerKey(const std::string& clsid) {
    return "CLSID\\" + clsid + "\\LocalServer32";
}

// The program path of a server's command line: a quoted one (with blanks in it) ends at its
// closing quote.
std::string ServerProgram(const std::string& server) {
    if (server.empty() || server[0] != '"') return server;
    const std::string_view quoted = std::string_view(server).substr(1);
    return std::string(quoted.substr(0, quoted.find('"')));
}

}  // namespace

const std::vector<RegistryQuery>& SearchRegistryQueries() {
    static const std::vector<RegistryQuery> queries = {
        {RegistryRoot::ClassesRoot, kProgIdKey, ""},
        {RegistryRoot::ClassesRoot, ServerKey("*"), ""},
        {RegistryRoot::LocalMachine, kUninstallKey, "UninstallString"},
        {RegistryRoot::CurrentUser, kShellFoldersKey, "Programs"},
    };
    return queries;
}

std::string FolderPart(std::string_view path) {
    const size_t last = FindLastChar(path, "\\:");
    if (last == std::string_view::npos) return {};
    std::string out(path.substr(0, last + 1));
    if (out.back() != '\\') out += '\\';
    return out;
}

std::string ServerRegistrationRoute(const InstallSearchOps& ops) {
    // A stale ProgID left by an earlier installation (in the 32-bit view, say) may name a class
    // that is gone while the other view holds a complete registration: each is tried in turn.
    std::vector<std::string> clsids;
    if (ops.ReadRegistryStrings) {
        clsids = ops.ReadRegistryStrings(RegistryRoot::ClassesRoot, kProgIdKey, "");
    } else if (std::string clsid =
                   ops.ReadRegistryString(RegistryRoot::ClassesRoot, kProgIdKey, "");
               !clsid.empty()) {
        clsids.push_back(std::move(clsid));
    }
    for (const std::string& clsid : clsids) {
        const std::string folder = FolderPart(
            ServerProgram(ops.ReadRegistryString(RegistryRoot::ClassesRoot, ServerKey(clsid), "")));
        if (!folder.empty()) return folder;
    }
    return {};
}

std::string UninstallLogRoute(const InstallSearchOps& ops) {
    const std::string value =
        ops.ReadRegistryString(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString");
    const size_t at = value.find("unvise.exe");
    if (at == std::string::npos) return {};
    // The log's name follows the program's name and a switch of three characters (" /U");
    // blanks around it are no part of it, in the message as in the opening.
    if (at + 13 >= value.size()) return {};
    const std::string logName(Trim(std::string_view(value).substr(at + 13)));
    if (logName.empty()) return {};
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
    std::string link =
        ops.ReadRegistryString(RegistryRoot::CurrentUser, kShellFoldersKey, "Programs");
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
