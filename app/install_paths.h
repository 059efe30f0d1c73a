// Where the window finds what an installation puts beside it. `cmake --install` (the package
// too) puts the programs in the build's BINDIR (/usr/bin) and the help text in DATADIR/velk
// (/usr/share/velk); a build tree keeps the help text beside the program.
#pragma once

#include <string>

namespace app {

// The folder this build installs its programs in (CMake's full BINDIR, "/usr/bin" for the
// package), and its help text's folder as reached from there ("../share/velk").
const std::string& InstalledBinFolder();
const std::string& DataFolderFromBin();

// Whether exeFolder is installedBin, compared as the same folder by device and inode (so that
// /bin is /usr/bin where one links to the other). Such a folder is the system's, never a
// portable program's own: nothing is written there.
bool IsInstalledBinFolder(const std::string& exeFolder,
                          const std::string& installedBin = InstalledBinFolder());

// The help text F1 opens: an installed program's is the installation's (DataFolderFromBin from
// its folder); any other opens the one beside it when there (a build tree, a copied program),
// else the installation's. The path may not exist; the caller tests it.
std::string HelpTextPath(const std::string& exeFolder, bool installed);

}  // namespace app
