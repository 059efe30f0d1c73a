// MainSettings: the values kept between runs in Velk.INI, and moving them to and from the file.
//
// Texts stay bytes: QUOTE and the ranges are CP932 (an INI copied from an old PC still works),
// AC97 and LOGFILEnn are the file system's own bytes. Loading never fails, and never waits:
// anything but a readable regular file of at most 1 MiB is no settings file. Saving raises
// engine::EFileError "%s に書き込めません" with the full path when the file cannot be written whole
// or may not be written (see files/replace_file.h), and the previous file is then left untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/log_file_list.h"
#include "files/trusted_links.h"

namespace app {

struct MainSettings {
    int32_t WindowTop = 0;
    int32_t WindowLeft = 0;
    // The client area below the menu bar; 0 when not stored (the window takes its default).
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    std::string AirCraftFolder;         // file-system bytes; empty when none
    std::vector<std::string> LogFiles;  // file-system bytes, list order
    std::string QuotePattern;           // CP932
    std::string DateFrom, DateTo;       // CP932 "yyyy/mm/dd"
    std::string NumberFrom, NumberTo;   // CP932 five digits
};

// "^[ 　]*[>|＞｜》〉≫].*$" as CP932.
const std::string& DefaultQuotePattern();

// What loading asks of the machine; tests replace each.
struct SettingsEnvironment {
    std::function<bool(const std::string&)> FileExists;    // a regular file (links followed)
    std::function<bool(const std::string&)> FolderExists;  // a folder (links followed)
    // Whether two paths name the same file: the same device and inode when both exist, else
    // the same cleaned absolute path.
    std::function<bool(const std::string&, const std::string&)> SameFile;
    // What SameFile compares, taken once per path: the log list's index keys.
    std::function<FileKey(const std::string&)> Identify;
    std::function<std::string()> Today;  // the local date as "yyyy/mm/dd"
};
// The real file system and clock.
SettingsEnvironment SystemEnvironment();

// The file's values with the defaults and drops of loading: TOP/LEFT and WIDTH/HEIGHT as
// integers ("0x" hex when longer than two characters, else signed decimal, 0 when unreadable;
// a size below 0 reads 0), AC97 dropped unless a
// folder, LOGFILE01..10 kept when a file and not the same file as one already taken, QUOTE the
// default when missing or empty, the four ranges their defaults when missing or empty. The
// position is NOT corrected here (see CorrectWindowPosition). A missing or unreadable file, and
// anything but a regular file of at most 1 MiB (a FIFO, a device, a folder, a link another user
// owns), and a file another user owns (root excepted), gives all defaults.
MainSettings LoadSettings(const std::string& path, const SettingsEnvironment& env);

// Writes every key in the order POS TOP, LEFT, WIDTH, HEIGHT; ENV AC97, QUOTE, LOGFILE01..LOGFILE10
// (the first ten files, the rest of the ten keys written empty); DATE FROM, TO; NUMBER FROM, TO —
// into the existing file's text (unknown lines kept), then replaces the file whole. A value holding
// CR or LF (a path may) cannot stand on an INI line and is written empty. A missing folder is
// created.
// Refused, with nothing changed: a target that is not a regular file, a file the user may not
// write, one larger than 1 MiB or unreadable (its other lines would be lost), a path through a
// link another user owns, a file another user owns (root excepted). The failure is an
// engine::EFileError "%s に書き込めません" saying whose file or link refused it, if another's.
void SaveSettings(const std::string& path, const MainSettings& settings);

// The four corrections in their order: top > screenHeight → 50; top < 0 → 50;
// left > screenWidth - windowWidth → 50; left < 0 → 50.
void CorrectWindowPosition(int32_t& top, int32_t& left, int32_t screenWidth, int32_t screenHeight,
                           int32_t windowWidth);

// The client area's size at start: the stored one, at least the minimum (0, as stored when the
// file has none, gives the minimum) and at most what the screen has room for beside the frame
// and menu bar (extraWidth, extraHeight), but never below the minimum.
void CorrectWindowSize(int32_t& width, int32_t& height, int32_t minWidth, int32_t minHeight,
                       int32_t screenWidth, int32_t screenHeight, int32_t extraWidth,
                       int32_t extraHeight);

// Where Velk.INI lives, and what was passed over on the way.
struct SettingsLocation {
    // Empty when no place may be trusted: the window then starts with the defaults and saves
    // nothing.
    std::string Path;
    // Another user's Velk.INI that was passed over (beside the program or in the configuration
    // folder), never read nor replaced; empty when none was.
    files::Blocker PassedOver;
};

// What stands under a Velk.INI name: nothing at all, an entry the user may trust (their own or
// root's, a link of theirs included), or another user's file or link (blocker set).
enum class IniEntry { None, Trusted, Others };

// Where Velk.INI lives: beside the executable (exeFolder) when a Velk.INI of the user's own or
// root's stands there, whatever it is and whether or not that folder is writable (it is read
// there, and written back there when it may be), or when no entry of that name is there and the
// folder takes a new file and nobody else may write it (a portable program's own folder);
// otherwise configHome + "/velk/Velk.INI", configHome being $XDG_CONFIG_HOME or ~/.config
// (passed in), unless another user's Velk.INI stands there too. The folder of the second form is
// created on save. An installed program (exeFolder the installation's bin folder, see
// install_paths.h) keeps it in the configuration folder only: /usr/bin is no program's own.
SettingsLocation LocateSettings(const std::string& exeFolder, const std::string& configHome);
// The same with the machine's answers given (tests): entryAt(exeFolder + "/Velk.INI") and
// entryAt of the configuration form; takesNewFile(exeFolder), which includes that nobody else
// may write it. An empty exeFolder is an installed program's: nothing beside it is looked at.
SettingsLocation LocateSettings(
    const std::string& exeFolder, const std::string& configHome,
    const std::function<IniEntry(const std::string&, files::Blocker&)>& entryAt,
    const std::function<bool(const std::string&)>& takesNewFile);

}  // namespace app
