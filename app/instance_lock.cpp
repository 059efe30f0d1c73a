// The lock, the socket and the later start's side of the hand-over, on plain descriptors.
#include "app/instance_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/app_texts.h"
#include "app/handover_message.h"
#include "app/path_display.h"
#include "files/trusted_links.h"
#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace app {
namespace {

// How often a waiting start looks whether the first still holds the lock.
constexpr int kPollMs = 100;
// Reconnections after the first closed a connection before taking every path.
constexpr int kMaxConnections = 3;

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

enum class Exchange { Done, Lost, FirstEnded };

}  // namespace

std::string InstanceFolderFor(const char* xdgRuntimeDir, uid_t uid) {
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/')
        return std::string(xdgRuntimeDir) + "/velk";
    return "/tmp/velk-" + std::to_string(uid);
}

std::string DefaultInstanceFolder() {
    return InstanceFolderFor(std::getenv("XDG_RUNTIME_DIR"), geteuid());
}

std::string FallbackInstanceFolderFor(const char* xdgCacheHome, const char* home,
                                      const std::string& hostName) {
    std::string cache;
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/')
        cache = xdgCacheHome;
    else if (home != nullptr && home[0] == '/')
        cache = std::string(home) + "/.cache";
    else
        return {};
    // The host's name as a file name: nothing but letters, digits, '-', '.' and '_'.
    std::string host;
    for (const char c : hostName.substr(0, 64)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        host += plain ? c : '_';
    }
    if (host.empty()) host = "localhost";
    return cache + "/velk/instance-" + host;
}

std::string DefaultFallbackFolder() {
    const char* home = std::getenv("HOME");
    std::string homeFromDatabase;
    if (home == nullptr || home[0] != '/') {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr)
            homeFromDatabase = found->pw_dir;
        home = homeFromDatabase.c_str();
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return FallbackInstanceFolderFor(std::getenv("XDG_CACHE_HOME"), home, host);
}

namespace {

using Kind = FolderTrouble::Kind;

bool TrustedOwner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

// The user's private group (named as the user, the user's primary group, no other member), in
// which a folder may be group-writable without anyone else writing in it.
bool PrivateGroup(gid_t gid) {
    passwd user{};
    passwd* foundUser = nullptr;
    std::vector<char> userBuffer(16384);
    if (getpwuid_r(geteuid(), &user, userBuffer.data(), userBuffer.size(), &foundUser) != 0 ||
        foundUser == nullptr || user.pw_gid != gid)
        return false;
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(65536);
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        std::strcmp(entry.gr_name, user.pw_name) != 0)
        return false;
    for (char** member = entry.gr_mem; *member != nullptr; ++member)
        if (std::strcmp(*member, user.pw_name) != 0) return false;
    return true;
}

// Whether anyone but the user and root may add, remove or rename names in a folder.
bool OthersMayWrite(const struct stat& st) {
    if (!TrustedOwner(st.st_uid) || (st.st_mode & S_IWOTH) != 0) return true;
    return (st.st_mode & S_IWGRP) != 0 && !PrivateGroup(st.st_gid);
}

// A folder walked through: a descriptor (O_PATH), what it was found to be, and its path as
// walked (for messages).
struct Walked {
    int fd;
    struct stat st;
    std::string path;
};

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Puts the names of a path before those still to walk (kept reversed: the next at the back).
void PushNames(std::vector<std::string>& reversed, const std::string& path) {
    const std::vector<std::string> names = files::PathNames(path);
    reversed.insert(reversed.end(), names.rbegin(), names.rend());
}

constexpr int kMaxLinks = 40;

}  // namespace

int OpenPrivateFolder(const std::string& folder, FolderTrouble* trouble) {
    FolderTrouble local;
    FolderTrouble& why = trouble != nullptr ? *trouble : local;
    why = FolderTrouble{};
    std::vector<Walked> walked;  // from "/" to the folder the next name is looked up in
    const auto closeWalked = [&walked] {
        for (const Walked& w : walked) ::close(w.fd);
        walked.clear();
    };
    const auto refuse = [&](Kind kind, const std::string& where, int error = 0) {
        why.kind = kind;
        why.where = where;
        why.error = error;
        closeWalked();
        return -1;
    };
    const auto startAtRoot = [&] {
        closeWalked();
        Walked root{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), {}, "/"};
        if (root.fd < 0) return false;
        if (fstat(root.fd, &root.st) != 0) {
            ::close(root.fd);
            return false;
        }
        walked.push_back(root);
        return true;
    };
    if (folder.empty() || folder[0] != '/') return refuse(Kind::CannotMake, folder, EINVAL);
    if (!startAtRoot()) return refuse(Kind::CannotMake, "/", errno);

    std::vector<std::string> names;
    PushNames(names, folder);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        const bool last = names.empty();
        const Walked& parent = walked.back();
        const std::string path = Joined(parent.path, name);
        if (name == "..") {
            // Every folder walked was reached as a folder (a link gives way to its target), so
            // the one before is the physical parent.
            if (last) return refuse(Kind::NotAFolder, path);
            if (walked.size() > 1) {
                ::close(walked.back().fd);
                walked.pop_back();
            }
            continue;
        }
        const bool parentOpen = OthersMayWrite(parent.st);
        const bool parentSticky = (parent.st.st_mode & S_ISVTX) != 0;
        bool created = false;
        int fd = ::openat(parent.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (parentOpen && !parentSticky) return refuse(Kind::OpenToOthers, parent.path);
            created = ::mkdirat(parent.fd, name.c_str(), 0700) == 0;
            if (!created && errno != EEXIST) return refuse(Kind::CannotMake, path, errno);
            fd = ::openat(parent.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) return refuse(Kind::CannotMake, path, errno);
        struct stat st;
        if (fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return refuse(Kind::CannotMake, path, error);
        }
        // In a folder others may write, a name is theirs to replace, unless the folder is
        // sticky and the name belongs to the user or root.
        if (parentOpen && !(parentSticky && TrustedOwner(st.st_uid))) {
            ::close(fd);
            if (parentSticky) return refuse(Kind::OtherOwner, path);
            return refuse(Kind::OpenToOthers, parent.path);
        }
        if (S_ISLNK(st.st_mode)) {
            Kind kind = Kind::None;
            if (last)
                kind = Kind::Link;
            else if (!TrustedOwner(st.st_uid))
                kind = Kind::OtherOwner;
            else if (++links > kMaxLinks)
                kind = Kind::CannotMake;
            std::string target(4096, '\0');
            // Through the descriptor checked: the very link, whatever is at its name now.
            const ssize_t n =
                kind != Kind::None ? 0 : ::readlinkat(fd, "", target.data(), target.size());
            const int error = errno;
            ::close(fd);
            if (kind != Kind::None) return refuse(kind, path, ELOOP);
            if (n <= 0 || static_cast<size_t>(n) >= target.size())
                return refuse(Kind::CannotMake, path, n < 0 ? error : ENAMETOOLONG);
            target.resize(static_cast<size_t>(n));
            if (target[0] == '/' && !startAtRoot()) return refuse(Kind::CannotMake, "/", errno);
            PushNames(names, target);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return refuse(Kind::NotAFolder, path);
        }
        // A folder made now is 0700 whatever the umask, so the next one can be made in it.
        const int dir = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (dir < 0) return refuse(Kind::CannotMake, path, errno);
        struct stat opened;
        bool ok =
            fstat(dir, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
        if (ok && created && (opened.st_mode & 07777) != 0700)
            ok = fchmod(dir, 0700) == 0 && fstat(dir, &opened) == 0;
        if (!ok) {
            const int error = errno;
            ::close(dir);
            return refuse(Kind::CannotMake, path, error);
        }
        if (!last) {
            walked.push_back(Walked{dir, opened, path});
            continue;
        }
        // The folder itself: the user's own and 0700.
        Kind kind = Kind::None;
        if (opened.st_uid != geteuid())
            kind = Kind::OtherOwner;
        else if ((opened.st_mode & 07777) != 0700)
            kind = Kind::NotPrivate;
        if (kind != Kind::None) {
            ::close(dir);
            why.mode = opened.st_mode & 07777;
            return refuse(kind, path);
        }
        closeWalked();
        return dir;
    }
    // The path named "/" alone.
    return refuse(Kind::OtherOwner, "/");
}

TInstanceLock::TInstanceLock(const std::string& folder, const std::string& uniqueName,
                             const std::string& fallback)
    : socketName_(uniqueName + ".handover") {
    for (const std::string& candidate : {folder, fallback}) {
        if (candidate.empty()) continue;
        FolderTrouble trouble;
        dirFd_ = OpenPrivateFolder(candidate, &trouble);
        if (dirFd_ < 0) {
            troubles_.push_back(trouble);
            continue;
        }
        // The first trusted folder decides, so that every start settles on the same one.
        folder_ = candidate;
        TakeLock(uniqueName);
        return;
    }
}

namespace {

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a folder was passed over, in English for stderr.
std::string Reason(const FolderTrouble& t) {
    const std::string where = sjis::Visible(t.where);
    const std::string error = t.error != 0 ? std::string(": ") + std::strerror(t.error) : "";
    switch (t.kind) {
        case Kind::OtherOwner:
            return where + " belongs to another user";
        case Kind::OpenToOthers:
            return "others may write in " + where;
        case Kind::NotPrivate:
            return where + " has mode " + Octal(t.mode) + ", not 0700";
        case Kind::Link:
            return where + " is a symbolic link";
        case Kind::NotAFolder:
            return where + " is not a folder";
        case Kind::CannotMake:
            return where + " cannot be made" + error;
        case Kind::NoLock:
            return "the lock cannot be made in " + where + error;
        case Kind::None:
            break;
    }
    return where;
}

// A CP932 text whose "%s" stands for a path, in UTF-8 for the window.
std::string ShownWithPath(const std::string& cp932Format, const std::string& path) {
    const size_t at = cp932Format.find("%s");
    if (at == std::string::npos) return sjis::Cp932ToUtf8(cp932Format);
    return sjis::Cp932ToUtf8(cp932Format.substr(0, at)) + PathForDisplay(path) +
           sjis::Cp932ToUtf8(cp932Format.substr(at + 2));
}

const std::string& WindowReason(Kind kind) {
    switch (kind) {
        case Kind::OtherOwner:
            return text::FolderOfOtherUser();
        case Kind::OpenToOthers:
            return text::FolderOpenToOthers();
        case Kind::NotPrivate:
            return text::FolderNotPrivate();
        case Kind::Link:
            return text::FolderIsLink();
        case Kind::NotAFolder:
            return text::FolderIsNoFolder();
        case Kind::NoLock:
            return text::FolderTakesNoLock();
        case Kind::CannotMake:
        case Kind::None:
            break;
    }
    return text::FolderCannotMake();
}

}  // namespace

std::string TInstanceLock::Notice() const {
    if (troubles_.empty()) return {};
    std::string out = "velk: ";
    for (const FolderTrouble& t : troubles_) out += Reason(t) + "; ";
    if (role_ == Role::Unguarded)
        return out +
               "so this window runs on its own: a later start opens another window, and "
               "Velk.INI keeps the settings of the window closed last";
    return out + "the single instance uses " + sjis::Visible(folder_) + " instead";
}

std::string TInstanceLock::WindowNotice() const {
    if (troubles_.empty()) return {};
    std::string out;
    for (const FolderTrouble& t : troubles_)
        out += ShownWithPath(WindowReason(t.kind), t.where) + "\n";
    std::string last = role_ == Role::Unguarded ? sjis::Cp932ToUtf8(text::InstanceUnguarded())
                                                : ShownWithPath(text::InstanceFallback(), folder_);
    for (size_t at; (at = last.find("\r\n")) != std::string::npos;) last.replace(at, 2, "\n");
    return out + last;
}

void TInstanceLock::TakeLock(const std::string& uniqueName) {
    lockFd_ = ::openat(dirFd_, (uniqueName + ".lock").c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    int error = errno;
    struct stat st;
    if (lockFd_ >= 0 && fstat(lockFd_, &st) == 0 && S_ISREG(st.st_mode)) {
        if (TryLock()) {
            if (StartListening()) {
                role_ = Role::First;
                return;
            }
        } else if (errno == EWOULDBLOCK) {
            role_ = Role::Second;
            return;
        }
        error = errno;
    } else if (lockFd_ >= 0) {
        error = EEXIST;  // something other than a file stands at the lock's name
    }
    troubles_.push_back(FolderTrouble{Kind::NoLock, folder_, error, 0});
    if (lockFd_ >= 0) ::close(lockFd_);
    ::close(dirFd_);
    lockFd_ = dirFd_ = -1;
    folder_.clear();
}

TInstanceLock::~TInstanceLock() {
    if (listenFd_ >= 0) ::close(listenFd_);
    // Still holding the lock, so the name is ours to take away.
    if (role_ == Role::First) ::unlinkat(dirFd_, socketName_.c_str(), 0);
    if (lockFd_ >= 0) ::close(lockFd_);
    if (dirFd_ >= 0) ::close(dirFd_);
}

bool TInstanceLock::TryLock() {
    return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

std::string TInstanceLock::SocketPath() const {
    // Through the descriptor: the very folder that was checked, and a short address whatever
    // the folder's path. Without /proc, the path itself.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(dirFd_);
    struct stat st;
    if (stat(viaFd.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return viaFd + "/" + socketName_;
    return folder_ + "/" + socketName_;
}

bool TInstanceLock::StartListening() {
    sockaddr_un addr;
    if (!SocketAddress(SocketPath(), addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // We hold the lock: a socket left under the name belongs to a process that has ended.
    ::unlinkat(dirFd_, socketName_.c_str(), 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    return true;
}

int TInstanceLock::TakeListener() {
    const int fd = listenFd_;
    listenFd_ = -1;
    return fd;
}

namespace {

// Waits until fd is ready for events; false when the first ended meanwhile (tryLock took it).
template <typename TryLock>
bool WaitFor(int fd, short events, TryLock tryLock, bool& firstEnded) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, kPollMs);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
        if (tryLock()) {
            firstEnded = true;
            return false;
        }
    }
}

// Sends the messages from `next` on, each followed by the first's acknowledgement.
template <typename TryLock>
Exchange SendAll(int fd, const std::vector<std::string>& messages, size_t& next, TryLock tryLock) {
    bool firstEnded = false;
    for (; next < messages.size(); ++next) {
        std::string_view rest = messages[next];
        while (!rest.empty()) {
            if (!WaitFor(fd, POLLOUT, tryLock, firstEnded))
                return firstEnded ? Exchange::FirstEnded : Exchange::Lost;
            const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return Exchange::Lost;
            rest.remove_prefix(static_cast<size_t>(n));
        }
        char ack = 0;
        for (;;) {
            if (!WaitFor(fd, POLLIN, tryLock, firstEnded))
                return firstEnded ? Exchange::FirstEnded : Exchange::Lost;
            const ssize_t n = ::recv(fd, &ack, 1, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n != 1 || ack != handover::kAck) return Exchange::Lost;
            break;
        }
    }
    return Exchange::Done;
}

}  // namespace

TInstanceLock::HandResult TInstanceLock::Hand(const std::vector<std::string>& paths,
                                              std::string& why, int connectGraceMs) {
    if (role_ != Role::Second) {
        why = "this start is not a later one";
        return HandResult::Failed;
    }
    std::vector<std::string> messages;
    try {
        messages = handover::EncodeMessages(paths);
    } catch (const std::exception& error) {
        why = error.what();
        return HandResult::Failed;
    }
    const auto tryLock = [this] { return TryLock(); };
    const auto becomeFirst = [this] {
        if (!StartListening()) {
            // The lock alone would keep every later start waiting for a socket: let go of it.
            ::flock(lockFd_, LOCK_UN);
            role_ = Role::Unguarded;
        } else {
            role_ = Role::First;
        }
        return HandResult::BecameFirst;
    };

    const auto graceEnd =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(connectGraceMs);
    size_t next = 0;
    int connections = 0;
    for (;;) {
        if (TryLock()) return becomeFirst();
        sockaddr_un addr;
        if (!SocketAddress(SocketPath(), addr)) {
            why = "the socket's path is too long: " + folder_;
            return HandResult::Failed;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            why = std::strerror(errno);
            return HandResult::Failed;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            const int error = errno;
            ::close(fd);
            // EAGAIN: the first's queue of connections is full, so it lives and is busy.
            if (error != EAGAIN && std::chrono::steady_clock::now() >= graceEnd) {
                why = "no running window answers in " + folder_;
                return HandResult::Failed;
            }
            ::poll(nullptr, 0, 50);
            continue;
        }
        const Exchange result = SendAll(fd, messages, next, tryLock);
        ::close(fd);
        if (result == Exchange::Done) return HandResult::Delivered;
        if (result == Exchange::FirstEnded || TryLock()) return becomeFirst();
        if (++connections >= kMaxConnections) {
            why = "the running window closed the connection without taking the paths";
            return HandResult::Failed;
        }
    }
}

}  // namespace app
