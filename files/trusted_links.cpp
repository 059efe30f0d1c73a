// The walk keeps the parts still to go in a list; a link's text is spliced in front of them, and
// an absolute one starts again from the root's descriptor.
#include "files/trusted_links.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

namespace files {
namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain

// Puts the names of path in front of those still to walk.
void SplitInto(const std::string& path, std::deque<std::string>& parts) {
    const std::vector<std::string> names = PathNames(path);
    parts.insert(parts.begin(), names.begin(), names.end());
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ReadLink(int linkFd, std::string& text) {
    text.assign(PATH_MAX, '\0');
    const ssize_t n = readlinkat(linkFd, "", text.data(), text.size());
    if (n <= 0 || static_cast<size_t>(n) >= text.size()) return false;
    text.resize(static_cast<size_t>(n));
    return true;
}

}  // namespace

std::vector<std::string> PathNames(const std::string& path) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string name = path.substr(at, slash - at);
        if (!name.empty() && name != ".") names.push_back(std::move(name));
        at = slash + 1;
    }
    return names;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool TrustedOwner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

bool OthersMayWrite(const struct stat& folder) {
    if ((folder.st_mode & S_IWOTH) != 0) return true;
    if ((folder.st_mode & S_IWGRP) != 0 && folder.st_gid != getegid()) return true;
    return !TrustedOwner(folder.st_uid) && (folder.st_mode & S_IWUSR) != 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

WalkOutcome WalkTrusted(const std::string& path, TrustedName& out, Blocker* blocker) {
    if (path.empty()) return WalkOutcome::Failed;
    const bool absolute = path[0] == '/';
    UniqueFd folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return WalkOutcome::NoFolder;
    std::string folderPath = absolute ? "/" : "";
    std::deque<std::string> parts;
    SplitInto(path, parts);
    // "name/" names a folder: the walk ends inside it, so a file under that name is not taken.
    if (!parts.empty() && path.back() == '/') parts.push_back(".");
    if (parts.empty()) {
        // "/" or ".": a folder, named by itself.
        out.Folder = std::move(folder);
        out.Name = ".";
        out.Path = absolute ? "/" : ".";
        return WalkOutcome::Reached;
    }

    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        const int fd = ::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (!last) return WalkOutcome::NoFolder;
            // A name that is not there yet (or cannot be looked at): the caller's own open
            // meets the same answer.
            out.Folder = std::move(folder);
            out.Name = part;
            out.Path = Join(folderPath, part);
            return WalkOutcome::Reached;
        }
        UniqueFd node(fd);
        struct stat st;
        if (fstat(node.Get(), &st) != 0) return WalkOutcome::Failed;
        if (S_ISLNK(st.st_mode)) {
            bool trusted = TrustedOwner(st.st_uid);
            if (!trusted && !last) {
                struct stat holder;
                if (fstat(folder.Get(), &holder) != 0) return WalkOutcome::Failed;
                // Never for being the folder owner's: a folder of theirs is theirs to fill.
                trusted = !OthersMayWrite(holder);
            }
            if (!trusted) {
                if (blocker != nullptr)
                    *blocker = {Blocker::Kind::OthersLink, Join(folderPath, part), st.st_uid};
                return WalkOutcome::Untrusted;
            }
            std::string text;
            if (++links > kMaxLinks || !ReadLink(node.Get(), text)) return WalkOutcome::Failed;
            if (text[0] == '/') {
                folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (folder.Get() < 0) return WalkOutcome::NoFolder;
                folderPath = "/";
            }
            const size_t before = parts.size();
            SplitInto(text, parts);
            // A link to "." or "/" ends in the folder reached so far.
            if (parts.empty() && before == 0) parts.push_back(".");
            continue;
        }
        if (last) {
            out.Folder = std::move(folder);
            out.Name = part;
            out.Path = Join(folderPath, part);
            return WalkOutcome::Reached;
        }
        if (!S_ISDIR(st.st_mode)) return WalkOutcome::NoFolder;
        folder = std::move(node);
        folderPath = Join(folderPath, part);
    }
    return WalkOutcome::Failed;  // not reached: the last part returns above
}

}  // namespace files
