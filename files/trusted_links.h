// Reaching a file through a path whose parts others may have planted.
//
// Another user may put a link in a folder both of us can write (a download under /tmp, a shared
// folder) pointing at one of our files or folders. The kernel's own guard against this
// (protected_symlinks) acts only in sticky world-writable folders and only when enabled, so the
// path is walked here one part at a time, each through a descriptor of the folder holding it,
// and the rule is ours:
// - the last part, when a link, is followed only when it belongs to the effective user or root;
// - a folder part that is a link is followed when it belongs to the effective user or root, or
//   when nobody else may write that folder. The kernel's rule also trusts the link of the
//   folder's owner; here that owner is another user, who would own the link and the folder
//   alike, so a folder of theirs in a shared one would lead the walk anywhere.
// The walk ends in a descriptor of the folder that holds the last part and that part's name;
// whoever uses them works relative to the descriptor, so a folder swapped after the walk is
// never followed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace files {

// An open descriptor, closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fd_; }
    int Release();
    void Reset(int fd = -1);

private:
    int fd_ = -1;
};

// What keeps a path from being used: another user's link on the way, or another user's file.
struct Blocker {
    enum class Kind { None, OthersLink, OthersFile };
    Kind What = Kind::None;
    std::string Path;  // the link or file, as reached (bytes)
    uid_t Owner = 0;
};

// The end of a walk: the folder holding the last part (an O_PATH descriptor) and its name, never
// a link unless one of ours or root's left dangling.
struct TrustedName {
    UniqueFd Folder;
    std::string Name;
    std::string Path;  // the folder's path as walked, then the name: for messages
};

enum class WalkOutcome {
    Reached,    // Folder and Name set; the name itself may not exist
    NoFolder,   // a folder part is missing, is no folder, or may not be searched
    Untrusted,  // a link of another user on the way (the blocker says which)
    Failed,     // an empty path, a chain of more than 40 links, an unreadable link
};

WalkOutcome WalkTrusted(const std::string& path, TrustedName& out, Blocker* blocker = nullptr);

// Whether someone other than the effective user and root may add, remove or rename names in a
// folder with this status: its owner when that is someone else, others' write bit, or a group's
// other than the effective group's.
bool OthersMayWrite(const struct stat& folder);

// Whether a file of this owner is the effective user's own or root's.
bool TrustedOwner(uid_t owner);

// The names of a path in order, leaving out empty names and "." (".." stays).
std::vector<std::string> PathNames(const std::string& path);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

}  // namespace files
