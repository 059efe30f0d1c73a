// The installed program's folders, compiled in from CMake's GNUInstallDirs.
#include "app/install_paths.h"

#include <sys/stat.h>

#include <filesystem>

namespace app {
namespace {

constexpr const char* kHelpName = "Velk.Txt";

// Adds a slash only when the folder lacks one, so Join("/usr/bin/", "x") and Join("/usr/bin", "x")
// both give "/usr/bin/x"; an empty folder gives "/x".
std::string Join(std::string folder, const std::string& name) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace

const std::string& InstalledBinFolder() {
    static const std::string folder = VELK_INSTALL_BINDIR;
    return folder;
}

const std::string& DataFolderFromBin() {
    static const std::string folder = VELK_DATA_FROM_BINDIR;
    return folder;
}

bool IsInstalledBinFolder(const std::string& exeFolder, const std::string& installedBin) {
    struct stat at, installed;
    // A failed stat on either path gives false, so a missing installed folder never matches; only
    // the existing folder's device and inode decide.
    return !exeFolder.empty() && stat(exeFolder.c_str(), &at) == 0 &&
           stat(installedBin.c_str(), &installed) == 0 && S_ISDIR(at.st_mode) &&
           at.st_dev == installed.st_dev && at.st_ino == installed.st_ino;
}

std::string HelpTextPath(const std::string& exeFolder, bool installed) {
    // Said in a message when nothing shows it: /usr/share/velk, not /usr/bin/../share/velk.
    const std::string ofInstallation =
        std::filesystem::path(Join(Join(exeFolder, DataFolderFromBin()), kHelpName))
            .lexically_normal()
            .string();
    // An installed program never looks beside itself.
    if (installed) return ofInstallation;
    const std::string beside = Join(exeFolder, kHelpName);
    struct stat st;
    // Anything at that name counts, a folder too; otherwise the installation's path is returned
    // even when absent.
    if (stat(beside.c_str(), &st) == 0) return beside;
    return ofInstallation;
}

}  // namespace app
