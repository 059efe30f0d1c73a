// TInstanceLock: the single-instance rule apart from the window. The first process holds an
// flock on a file in a private folder (the kernel drops it when the process ends, however it
// ends) and listens on a local socket beside it from the moment it has the lock; a later start
// hands its paths over that socket.
//
// The folder is trusted only when it is the user's own, mode 0700 and no link: anyone else who
// could write in it could take the socket's name and receive the paths, or put a link at the
// lock's name. Everything in it is reached through a descriptor of the folder as checked (the
// socket through /proc/self/fd), and the lock is opened without following a link. When the
// folder fails the checks the process runs on its own (Unguarded).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace app {

// $XDG_RUNTIME_DIR/velk when that variable holds an absolute path, else /tmp/velk-UID.
std::string InstanceFolderFor(const char* xdgRuntimeDir, uid_t uid);
// The same for this process's environment and effective user.
std::string DefaultInstanceFolder();

// A descriptor of folder, which is created 0700 when missing; -1 when it is not the user's own
// folder with mode 0700 exactly (another owner, permission bits for others, a link, a file).
int OpenPrivateFolder(const std::string& folder);

class TInstanceLock {
public:
    enum class Role { First, Second, Unguarded };
    enum class HandResult {
        Delivered,    // the running window took every path
        BecameFirst,  // it ended meanwhile, and this process holds the lock now
        Failed,       // it holds the lock but does not take the paths; why says so
    };

    // Takes the lock uniqueName + ".lock" in folder and, as the first, starts listening.
    // Unguarded when folder is empty, untrusted, or the lock or the socket cannot be made.
    TInstanceLock(const std::string& folder, const std::string& uniqueName);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    Role GetRole() const { return role_; }

    // First: the listening socket, handed on to whoever serves it (-1 once taken, or when not
    // the first).
    int TakeListener();

    // Second: hands paths (absolute, file-system bytes) to the first. There is no time limit
    // while the first holds the lock and its socket accepts: a busy window is waited for. A
    // first that holds the lock but whose socket does not accept for connectGraceMs, or that
    // closes the connection without taking the paths, has failed. When the first ends before
    // taking them, this process takes the lock and its place (BecameFirst, listening).
    HandResult Hand(const std::vector<std::string>& paths, std::string& why,
                    int connectGraceMs = 5000);

private:
    bool TryLock();
    bool StartListening();
    std::string SocketPath() const;

    std::string folder_;
    std::string socketName_;
    int dirFd_ = -1;
    int lockFd_ = -1;
    int listenFd_ = -1;
    Role role_ = Role::Unguarded;
};

}  // namespace app
