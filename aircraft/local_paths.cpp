// Windows paths of the installation on this machine.
#include "aircraft/local_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "aircraft/cp932_text.h"
#include "aircraft/disk.h"
#include "aircraft/errors.h"
#include "aircraft/shell_link.h"
#include "aircraft/wine_registry.h"

namespace aircraft {
namespace {

std::string ParentFolder(const std::string& folder) {
    // folder ends in '/'; the root has no parent.
    if (folder.size() <= 1) return {};
    const size_t slash = folder.rfind('/', folder.size() - 2);
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Follows names from base (ending in `/`); false when one is missing. lastKind is what the last
// name must be.
bool FollowNames(std::string base, const std::vector<std::string_view>& names, size_t from,
                 NodeKind lastKind, std::string& out) {
    for (size_t i = from; i < names.size(); ++i) {
        DiskName found;
        const NodeKind kind = i + 1 == names.size() ? lastKind : NodeKind::Folder;
        if (!FindFixedName(base, names[i], kind, found)) return false;
        base += found.Raw;
        if (i + 1 < names.size()) base += '/';
    }
    out = base;
    return true;
}

}  // namespace

std::vector<std::string_view> WindowsPathNames(std::string_view winPath, char& drive) {
    drive = 0;
    if (winPath.size() >= 2 && winPath[1] == ':' &&
        ((winPath[0] >= 'A' && winPath[0] <= 'Z') || (winPath[0] >= 'a' && winPath[0] <= 'z'))) {
        drive = static_cast<char>(winPath[0] & ~0x20);
        winPath.remove_prefix(2);
    }
    std::vector<std::string_view> names;
    while (!winPath.empty()) {
        // One search for either separator, so that the path is read once however many names.
        const size_t cut = FindFirstOf(winPath, "\\/");
        const std::string_view name = winPath.substr(0, cut);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        if (cut == std::string_view::npos) break;
        winPath.remove_prefix(cut + 1);
    }
    return names;
}

std::string MapThroughPrefix(const std::string& prefix, std::string_view winPath, bool asFolder) {
    char drive;
    const std::vector<std::string_view> names = WindowsPathNames(winPath, drive);
    if (drive == 0) return {};
    const std::string devices = prefix + "dosdevices/";
    const std::string driveName = std::string(1, static_cast<char>(drive | 0x20)) + ":";
    DiskName found;
    std::string path =
        devices +
        (FindFixedName(devices, driveName, NodeKind::Folder, found) ? found.Raw : driveName);
    // Shown from the folder behind the drive's link, as the user knows it (drive_c/..., /home/...).
    if (std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        real)
        path = real.get();
    if (path.back() != '/') path += '/';
    bool there = true;  // below a name that is not there, nothing is
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const NodeKind kind = last && !asFolder ? NodeKind::Any : NodeKind::Folder;
        there = there && FindFixedName(path, names[i], kind, found);
        path += there ? found.Raw : Cp932ToDiskName(names[i]);
        if (!last || asFolder) path += '/';
    }
    return path;
}

std::string FindPrefixAbove(const std::string& folder) {
    // From the nearest folder up; one too long for the system to name holds nothing, so the
    // search costs no more than PATH_MAX per folder tried however long the path.
    for (size_t end = folder.size() > 1 ? folder.rfind('/', folder.size() - 2) : std::string::npos;
         end != std::string::npos; end = end > 0 ? folder.rfind('/', end - 1) : std::string::npos) {
        if (end + 1 + sizeof "dosdevices" > PATH_MAX) continue;
        const std::string up = folder.substr(0, end + 1);
        if (IsKind(up + "dosdevices", NodeKind::Folder)) return up;
    }
    return {};
}

std::string MapLogFolder(const std::string& mainFolder, const std::string& prefix,
                         std::string_view winLogFolder) {
    if (!prefix.empty()) {
        const std::string path = MapThroughPrefix(prefix, winLogFolder, true);
        if (!path.empty() && IsKind(path, NodeKind::Folder)) return path;
        // A copy from another machine placed in the prefix names a drive or folder of that one.
    }
    char drive;
    const std::vector<std::string_view> names = WindowsPathNames(winLogFolder, drive);
    const std::string parent = ParentFolder(mainFolder);
    // The longer tail wins over both bases, so that a LOG folder of the program's own below the
    // main folder never hides OLD/LOG beside it.
    for (size_t from = 0; from < names.size(); ++from) {
        for (const std::string& base : {mainFolder, parent}) {
            if (base.empty()) continue;
            std::string path;
            if (FollowNames(base, names, from, NodeKind::Folder, path)) return path + "/";
        }
    }
    return {};
}

std::string DefaultWinePrefix() {
    std::string prefix;
    if (const char* env = std::getenv("WINEPREFIX"); env != nullptr && *env != '\0') {
        prefix = env;
    } else if (const char* home = std::getenv("HOME"); home != nullptr) {
        prefix = std::string(home) + "/.wine";
    } else {
        return {};
    }
    return AbsoluteFolder(prefix);
}

bool PrefixHasDrive(const std::string& prefix, char drive) {
    const std::string name = std::string(1, static_cast<char>(drive | 0x20)) + ":";
    DiskName found;
    return FindFixedName(prefix + "dosdevices/", name, NodeKind::Folder, found);
}

namespace {

// A Windows path the search has to follow must be on a drive of the prefix: else whatever it
// names can only be missing, and saying which drive is the help the user needs.
void RequireDrive(const std::string& prefix, std::string_view winPath) {
    char drive;
    WindowsPathNames(winPath, drive);
    if (drive != 0 && !PrefixHasDrive(prefix, drive)) throw ENoDriveError(prefix, drive);
}

}  // namespace

InstallSearchOps WineSearchOps(const std::string& prefix) {
    return WineSearchOps(prefix, std::make_shared<WineRegistry>(prefix));
}

InstallSearchOps WineSearchOps(const std::string& prefix, std::shared_ptr<WineRegistry> registry) {
    // Registry files run to megabytes: one reading each for all that the routes may ask.
    registry->ReadAhead(SearchRegistryQueries());
    InstallSearchOps ops;
    ops.ReadRegistryString = [registry](RegistryRoot root, const std::string& key,
                                        const std::string& value) {
        return registry->ReadString(root, key, value);
    };
    ops.ReadRegistryStrings = [registry](RegistryRoot root, const std::string& key,
                                         const std::string& value) {
        return registry->ReadStrings(root, key, value);
    };
    ops.ResolveShortcutPath = [prefix](const std::string& shortcut) {
        RequireDrive(prefix, shortcut);
        const std::string path = MapThroughPrefix(prefix, shortcut, false);
        std::string bytes;
        if (path.empty() || ReadFileHead(path, kMaxShortcutBytes, bytes) != ReadResult::Ok)
            return std::string();
        return ReadShellLinkTarget(bytes);
    };
    ops.ReadInstallLog = [prefix](const std::string& log, const LineVisitor& onLine) {
        RequireDrive(prefix, log);
        const std::string path = MapThroughPrefix(prefix, log, false);
        return !path.empty() && ReadLines(path, LineEnds::Catalogue, onLine) == ReadResult::Ok;
    };
    return ops;
}

std::string FindAirCraftFolderInPrefix(const std::string& prefix) {
    const std::string folder = FindAirCraftFolder(WineSearchOps(prefix));
    if (folder.empty()) return {};
    RequireDrive(prefix, folder);
    return MapThroughPrefix(prefix, folder, true);
}

std::string AbsoluteFolder(const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        whole = std::string(cwd ? cwd.get() : "/") + "/" + path;
    }
    // By the names alone: a link's `..` is not followed, as a shell's `cd` does not.
    std::vector<std::string_view> names;
    std::string_view rest = whole;
    for (;;) {
        const size_t cut = rest.find('/');
        const std::string_view name = rest.substr(0, cut);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    std::string out = "/";
    for (std::string_view name : names) {
        out += name;
        out += '/';
    }
    return out;
}

}  // namespace aircraft
