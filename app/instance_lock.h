// TInstanceLock: the single-instance rule apart from the window. The first process holds an
// flock on a file in a private folder (the kernel drops it when the process ends, however it
// ends) and listens on a local socket beside it from the moment it has the lock; a later start
// hands its paths over that socket.
//
// The folder is trusted only when it is the user's own, mode 0700 and no link, and reached
// through folders that no one else may change: anyone else who could write in it could take the
// socket's name and receive the paths, or put a link at the lock's name. Everything in it is
// reached through a descriptor of the folder as checked (the socket through /proc/self/fd, which
// also keeps its address short), and the lock is opened without following a link. When the
// runtime folder fails the checks (another user made /tmp/velk-UID first), a folder of the
// user's own under the cache folder takes its place; every start makes the same choice, so
// they meet there. When that fails too, the process runs on its own (Unguarded). Either way the
// start says why, once.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace app {

// $XDG_RUNTIME_DIR/velk when that variable holds an absolute path, else /tmp/velk-UID.
std::string InstanceFolderFor(const char* xdgRuntimeDir, uid_t uid);
// The same for this process's environment and effective user.
std::string DefaultInstanceFolder();
// Where the single instance goes when the runtime folder is not the user's:
// $XDG_CACHE_HOME/velk/instance-HOST (an absolute XDG_CACHE_HOME), else HOME/.cache/velk/...
// (an absolute home); empty without either. The host's name keeps apart the machines that share
// a home folder, whose windows could not reach each other's sockets.
std::string FallbackInstanceFolderFor(const char* xdgCacheHome, const char* home,
                                      const std::string& hostName);
// The same for this process's environment (the user's home from the password database when
// HOME is unset) and host.
std::string DefaultFallbackFolder();

// Why a folder was passed over.
struct FolderTrouble {
    enum class Kind {
        None,
        OtherOwner,    // `where` (the folder, or an entry on the way) belongs to another user
        OpenToOthers,  // others may write in `where`, a folder on the way
        NotPrivate,    // the folder is the user's but its mode is not 0700
        Link,          // the folder is a symbolic link
        NotAFolder,    // `where` is no folder
        CannotMake,    // `where` is missing and cannot be made (error)
        NoLock,        // the folder is private, but the lock or its socket cannot be made
    };
    Kind kind = Kind::None;
    std::string where;
    int error = 0;    // errno for CannotMake and NoLock
    mode_t mode = 0;  // NotPrivate: the folder's permission bits
};

// A descriptor of folder, which is created 0700 when missing (with the folders on the way to
// it); -1 when it is not the user's own folder with mode 0700 exactly, or when anyone but the
// user and root could change what a name on the way to it leads to: a folder on the way that
// others may write (a sticky one only for names that the user or root own), a link or a folder
// there that another user owns. Links on the way are followed under that rule, the folder
// itself is no link. trouble, when given, says why it was refused.
int OpenPrivateFolder(const std::string& folder, FolderTrouble* trouble = nullptr);

class TInstanceLock {
public:
    enum class Role { First, Second, Unguarded };
    enum class HandResult {
        Delivered,    // the running window took every path
        BecameFirst,  // it ended meanwhile, and this process holds the lock now
        Failed,       // it holds the lock but does not take the paths; why says so
    };

    // Takes the lock uniqueName + ".lock" in folder and, as the first, starts listening; in
    // fallback when folder is not trusted. Unguarded when neither is given and trusted, or the
    // lock or the socket cannot be made in the one that is.
    TInstanceLock(const std::string& folder, const std::string& uniqueName,
                  const std::string& fallback = {});
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    Role GetRole() const { return role_; }
    // The folder in use; empty when Unguarded.
    const std::string& Folder() const { return folder_; }
    // The folders passed over, in order, and why.
    const std::vector<FolderTrouble>& Troubles() const { return troubles_; }
    // What to say once when a folder was passed over (empty otherwise): why, and which folder
    // serves instead or that this process runs on its own. For stderr, one line without its end,
    // control bytes of the paths as `?`.
    std::string Notice() const;
    // The same for the window: UTF-8, lines separated by LF, the paths as the window shows them.
    std::string WindowNotice() const;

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
    void TakeLock(const std::string& uniqueName);
    bool TryLock();
    bool StartListening();
    std::string SocketPath() const;

    std::string folder_;
    std::string socketName_;
    int dirFd_ = -1;
    int lockFd_ = -1;
    int listenFd_ = -1;
    Role role_ = Role::Unguarded;
    std::vector<FolderTrouble> troubles_;
};

}  // namespace app
