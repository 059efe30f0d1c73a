// The lock, the socket and the later start's side of the hand-over, on plain descriptors.
#include "app/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/handover_message.h"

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

int OpenPrivateFolder(const std::string& folder) {
    if (folder.empty()) return -1;
    const bool created = ::mkdir(folder.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) return -1;
    // O_NOFOLLOW: a link at the folder's name, wherever it leads, is not our folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // A umask that takes the owner's own bits does not make the folder just made unusable.
    if (ok && created && (st.st_mode & 07777) != 0700)
        ok = fchmod(fd, 0700) == 0 && fstat(fd, &st) == 0;
    if (!ok || (st.st_mode & 07777) != 0700) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TInstanceLock::TInstanceLock(const std::string& folder, const std::string& uniqueName)
    : folder_(folder), socketName_(uniqueName + ".handover") {
    dirFd_ = OpenPrivateFolder(folder);
    if (dirFd_ < 0) return;
    lockFd_ = ::openat(dirFd_, (uniqueName + ".lock").c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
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
    }
    if (lockFd_ >= 0) ::close(lockFd_);
    ::close(dirFd_);
    lockFd_ = dirFd_ = -1;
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
