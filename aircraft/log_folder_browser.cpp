// The log folder dialog without its window.
#include "aircraft/log_folder_browser.h"

#include "aircraft/cp932_text.h"
#include "aircraft/disk.h"
#include "aircraft/local_paths.h"
#include "aircraft/texts.h"

namespace aircraft {

// Each early return leaves Local empty; the status says how far the work got, NoMainFolder when no
// main folder is given.
CmnLogFolderResult GetCmnLogFolder(const std::string& mainFolder, const std::string& prefix) {
    CmnLogFolderResult result;
    if (mainFolder.empty()) return result;
    const GlobalDatResult dat = ReadGlobalDat(mainFolder);
    if (!dat.Present) {
        result.Status = CmnLogFolderResult::NoGlobalDat;
        return result;
    }
    // WinPath is kept before the empty check and the mapping, so that the LogFolderMissing notice
    // can name the folder as Global.Dat spells it.
    result.WinPath = dat.LogFolder;
    if (dat.LogFolder.empty()) {
        result.Status = CmnLogFolderResult::NoLogFolder;
        return result;
    }
    // With no prefix known, the nearest folder above mainFolder holding dosdevices/ is tried; when
    // there is none, MapLogFolder searches only below the main folder and its parent.
    const std::string usePrefix = prefix.empty() ? FindPrefixAbove(mainFolder) : prefix;
    result.Local = MapLogFolder(mainFolder, usePrefix, dat.LogFolder);
    result.Status =
        result.Local.empty() ? CmnLogFolderResult::LogFolderMissing : CmnLogFolderResult::Found;
    return result;
}

std::string CmnLogFolderNotice(const CmnLogFolderResult& result) {
    // Only NoGlobalDat and LogFolderMissing give text; every other status gives an empty string,
    // which LoadLogFolder shows nothing for.
    switch (result.Status) {
        case CmnLogFolderResult::NoGlobalDat:
            return text::NoGlobalDat();
        case CmnLogFolderResult::LogFolderMissing:
            return text::Substitute(text::LogFolderNotFound(), Visible(result.WinPath));
        default:
            return {};
    }
}

void TLogFolderBrowser::LoadLogFolder() {
    // Emptied first so that after any status but Found, or a throw, ChooseForum and ChooseRoom
    // build no paths under the previous log folder; the old rows stay.
    cmnLogFolder_.clear();
    // The known prefix applies only while the folder is the one the search returned; a browsed
    // folder uses the prefix above it, if any.
    const CmnLogFolderResult result = GetCmnLogFolder(
        mainFolder_, !foundFolder_.empty() && mainFolder_ == foundFolder_ ? env_.WinePrefix : "");
    if (const std::string notice = CmnLogFolderNotice(result); !notice.empty() && env_.Notify)
        env_.Notify(notice);
    if (result.Status != CmnLogFolderResult::Found) return;
    cmnLogFolder_ = result.Local;
    // The lists and chosen file are reset only once a log folder is found; SetForum then fills
    // forums_.
    forumFolder_.clear();
    rooms_.clear();
    chosenFile_.clear();
    SetForum(mainFolder_, cmnLogFolder_, forums_);
}

void TLogFolderBrowser::FormShow(const std::string& mainWindowFolder) {
    cmnLogFolder_.clear();
    forumFolder_.clear();
    forums_.clear();
    rooms_.clear();
    if (!mainWindowFolder.empty()) mainFolder_ = AbsoluteFolder(mainWindowFolder);
    // The search runs only when neither the main window nor an earlier opening left a folder;
    // foundFolder_ remembers its answer for LoadLogFolder.
    if (mainFolder_.empty() && env_.FindAirCraftFolder) {
        foundFolder_ = env_.FindAirCraftFolder();
        mainFolder_ = foundFolder_;
    }
    LoadLogFolder();
}

TLogFolderBrowser::Environment TLogFolderBrowser::WineEnvironment(
    std::function<void(const std::string&)> notify) {
    Environment env;
    env.WinePrefix = DefaultWinePrefix();
    env.FindAirCraftFolder = [prefix = env.WinePrefix] {
        return prefix.empty() ? std::string() : FindAirCraftFolderInPrefix(prefix);
    };
    env.Notify = std::move(notify);
    return env;
}

void TLogFolderBrowser::Browse(const std::string& folder) {
    if (folder.empty()) return;
    mainFolder_ = AbsoluteFolder(folder);
    LoadLogFolder();
}

void TLogFolderBrowser::ChooseForum(size_t index) {
    if (index >= forums_.size()) return;
    chosenFile_.clear();
    // Without a log folder the rows are those of an earlier folder: nothing is scanned and no
    // path is built.
    if (cmnLogFolder_.empty()) return;
    forumFolder_ = forums_[index].Folder;
    SetRoom(cmnLogFolder_, forums_[index],
            ascending_ ? RoomOrder::Ascending : RoomOrder::Descending, rooms_);
}

void TLogFolderBrowser::ChooseRoom(size_t index) {
    if (index >= rooms_.size()) return;
    if (cmnLogFolder_.empty()) {
        chosenFile_.clear();
        return;
    }
    // For example, log folder "/w/LOG/", forum folder "F1" and room "R.LOG" give
    // "/w/LOG/F1/R.LOG".
    chosenFile_ = cmnLogFolder_ + forumFolder_ + "/" + rooms_[index].RawName;
}

void TLogFolderBrowser::SetAscending(bool ascending) {
    ascending_ = ascending;
    // ascending_ also sets the order of room lists that ChooseForum builds later.
    SortRooms(rooms_, ascending ? RoomOrder::Ascending : RoomOrder::Descending);
}

TLogFolderBrowser::OkResult TLogFolderBrowser::Ok() const {
    OkResult result;
    // Both paths are checked on disk at each call; no log file is handed back without a valid
    // folder.
    if (mainFolder_.empty() || !IsKind(mainFolder_, NodeKind::Folder)) return result;
    result.MainFolder = mainFolder_;
    if (!chosenFile_.empty() && IsKind(chosenFile_, NodeKind::File)) result.LogFile = chosenFile_;
    return result;
}

}  // namespace aircraft
