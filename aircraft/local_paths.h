// Windows paths of the installation on this machine: through a Wine prefix's drives
// (prefix/dosdevices/c: and so on), or, for a folder copied from an old PC, by the longest tail of
// the path found below the main folder or its parent. Names are found without regard to ASCII
// case (exact spelling first); `.` and `..` are resolved by their names, never above a root.
//
// Local paths are the file system's bytes with `/`; a folder path ends in `/`.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "aircraft/install_search.h"

namespace aircraft {

class WineRegistry;

// The names of a Windows path after its drive, with `.` and `..` resolved (never above the
// root), as views into winPath; `\` and `/` both separate. drive is the letter upper-cased, or 0
// when there is none.
std::vector<std::string_view> WindowsPathNames(std::string_view winPath, char& drive);

// The local path of a Windows path in a prefix, or empty without a drive letter: the real folder
// behind the drive's link in dosdevices/ (the link itself when it leads nowhere), then the names
// as found. Names that are not there are kept as spelled (converted to UTF-8), so a folder that
// is gone still has a path. With asFolder the result ends in `/`.
std::string MapThroughPrefix(const std::string& prefix, std::string_view winPath, bool asFolder);

// Whether the prefix has the drive (a letter, either case): dosdevices/ holds a folder for it, or
// a link that leads to one.
bool PrefixHasDrive(const std::string& prefix, char drive);

// The nearest folder above `folder` (lexically) that holds dosdevices/, ending in `/`, or empty.
std::string FindPrefixAbove(const std::string& folder);

// The local log folder (ending in `/`) of the Windows path a Global.Dat names, or empty when it is
// not on this machine. With a prefix: through its drives. When that finds no folder, or without a
// prefix: the longest tail of the path (at least one name) that is a folder below mainFolder or
// below its parent; of two tails of one length, the one below mainFolder.
std::string MapLogFolder(const std::string& mainFolder, const std::string& prefix,
                         std::string_view winLogFolder);

// The prefix of the environment: $WINEPREFIX, else ~/.wine; ending in `/`.
std::string DefaultWinePrefix();

// A shortcut is read up to this size: its header, item ids and link info come first and are a
// few KiB at most.
constexpr size_t kMaxShortcutBytes = size_t{1} << 20;

// The search's operations answered from a prefix: its registry files (each read once, for every
// value the routes may ask), its .lnk files, its disk. A shortcut or install log named on a drive
// the prefix lacks throws ENoDriveError.
InstallSearchOps WineSearchOps(const std::string& prefix);
// The same over a registry given (its files read here once, ahead of the routes).
InstallSearchOps WineSearchOps(const std::string& prefix, std::shared_ptr<WineRegistry> registry);

// The installation search over a prefix: the main folder as a local path ending in `/`, or empty.
// Throws ENoDriveError when what the search found lies on a drive the prefix lacks (there is
// then no folder to show, and no Global.Dat to miss), EFileOpenError as FindAirCraftFolder.
std::string FindAirCraftFolderInPrefix(const std::string& prefix);

// Absolute (from the working folder) and cleaned by the names alone, no link resolved: empty
// names and `.` dropped, `..` removes the name before it (never above `/`); ends in `/`.
std::string AbsoluteFolder(const std::string& path);

}  // namespace aircraft
