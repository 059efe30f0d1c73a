// The log folder dialog without its window: what opening, browsing, choosing a forum or a room,
// switching the order and OK do to the dialog's data. A window shows Forums(), Rooms(),
// MainFolder() and ChosenFile() after each call, and shows Notice() texts in the simple message
// box with a beep; failures come as exceptions (EVelkError) for the general error handler, with
// the lists kept as far as they were built.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "aircraft/catalogues.h"

namespace aircraft {

// The common log folder of a main folder (local, ending in `/`).
struct CmnLogFolderResult {
    enum Status {
        NoMainFolder,      // no main folder: nothing to say
        NoGlobalDat,       // the message "…にGlobal.Datが見つかりません"
        NoLogFolder,       // Global.Dat names no folder: nothing to say
        LogFolderMissing,  // the message "ログフォルダ %s が見つかりません"
        Found
    } Status = NoMainFolder;
    std::string WinPath;  // CP932, as Global.Dat writes it, ending in `\`
    std::string Local;    // ending in `/`, when Found
};

// Reads Global.Dat and maps its folder to this machine (prefix: the Wine prefix known, or empty;
// then the nearest one above the main folder is tried). Throws EFileOpenError when Global.Dat
// exists but cannot be read.
CmnLogFolderResult GetCmnLogFolder(const std::string& mainFolder, const std::string& prefix);

// The CP932 message a status asks the window to show (control bytes of the file's path as `?`),
// or empty.
std::string CmnLogFolderNotice(const CmnLogFolderResult& result);

class TLogFolderBrowser {
public:
    struct Environment {
        // The installation search: a local main folder ending in `/`, or empty. May throw.
        std::function<std::string()> FindAirCraftFolder;
        // The Wine prefix the search looks in (local, ending in `/`), or empty. Windows paths
        // are mapped through it while the folder is the one the search found; any other folder
        // uses the prefix above it, if any, or its own tree.
        std::string WinePrefix;
        // Shows a message in the simple message box, with the default beep.
        std::function<void(const std::string& cp932Message)> Notify;
    };

    explicit TLogFolderBrowser(Environment env) : env_(std::move(env)) {}

    // The search in $WINEPREFIX (else ~/.wine) and that prefix; notify as given.
    static Environment WineEnvironment(std::function<void(const std::string&)> notify);

    // Each opening: lists emptied; the main window's value (if not empty) or, when the folder is
    // still empty, the installation search fills the folder; then the forum list is built. A
    // folder given here is made absolute and cleaned (AbsoluteFolder).
    void FormShow(const std::string& mainWindowFolder);
    // A folder chosen with the folder chooser, made absolute and cleaned.
    void Browse(const std::string& folder);
    // A row of the forum list selected: the room list is rebuilt and the chosen file emptied.
    void ChooseForum(size_t index);
    // A row of the room list selected: the chosen file is its path.
    void ChooseRoom(size_t index);
    // 昇順 (true) or 降順 (false): the rooms shown are reordered; the chosen file stays.
    void SetAscending(bool ascending);

    // What OK hands back: the folder to store when it is an existing folder, and the file to add
    // when it is also an existing file. Both empty: nothing is taken over.
    struct OkResult {
        std::string MainFolder;
        std::string LogFile;
    };
    OkResult Ok() const;

    const std::string& MainFolder() const { return mainFolder_; }
    const std::string& CmnLogFolder() const { return cmnLogFolder_; }
    const std::string& ChosenFile() const { return chosenFile_; }
    const std::vector<ForumEntry>& Forums() const { return forums_; }
    const std::vector<RoomEntry>& Rooms() const { return rooms_; }
    bool Ascending() const { return ascending_; }

private:
    void LoadLogFolder();

    Environment env_;
    std::string mainFolder_;    // the folder field
    std::string foundFolder_;   // what the installation search last gave
    std::string cmnLogFolder_;  // local, or empty
    std::string forumFolder_;   // the chosen forum's folder below the log folder
    std::string chosenFile_;    // the chosen-file field
    std::vector<ForumEntry> forums_;
    std::vector<RoomEntry> rooms_;
    bool ascending_ = true;
};

}  // namespace aircraft
