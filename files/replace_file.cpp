// The new file is named ".<name>.<pid>.<random>.tmp" beside the target: the random part is what
// another user cannot guess to take the name first, the pid is what tells a leftover of a killed
// process from a write still under way. Everything happens relative to the descriptor of the
// target's folder as walked, so a folder swapped meanwhile is never written into.
#include "files/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace files {
namespace {

bool WriteAll(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return true;
}

// The process's umask, read without changing it (umask() itself would, for a moment, for every
// thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

enum class Target { New, Existing, Refused };

// What a write of path would replace, as the folder's descriptor and a name; st is its status
// when it exists.
Target CheckTarget(const std::string& path, TrustedName& target, struct stat& st,
                   Blocker* blocker) {
    if (WalkTrusted(path, target, blocker) != WalkOutcome::Reached) return Target::Refused;
    const int folder = target.Folder.Get();
    const char* name = target.Name.c_str();
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Target::New : Target::Refused;
    // May the user write it? The kernel's answer for the effective user, and never a file
    // without any write permission bit, whoever asks.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
        faccessat(folder, name, W_OK, AT_EACCESS) != 0)
        return Target::Refused;
    if (st.st_uid != geteuid()) {
        struct stat holder;
        if (fstat(folder, &holder) != 0) return Target::Refused;
        if (OthersMayWrite(holder)) {
            if (blocker != nullptr) *blocker = {Blocker::Kind::OthersFile, target.Path, st.st_uid};
            return Target::Refused;
        }
    }
    return Target::Existing;
}

// ".<base>.<pid>.<fields>.tmp", the fields hex digits and dots (today one random field; older
// writes left a counter and a time): the pid, or 0 when name is not of that form.
pid_t TempOwnerPid(const std::string& name, const std::string& base) {
    const std::string head = "." + base + ".";
    const std::string tail = ".tmp";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string middle = name.substr(head.size(), name.size() - head.size() - tail.size());
    long long pid = 0;
    size_t i = 0;
    for (; i < middle.size() && middle[i] >= '0' && middle[i] <= '9'; ++i) {
        pid = pid * 10 + (middle[i] - '0');
        if (pid > 0x7fffffff) return 0;
    }
    if (i == 0 || i == middle.size() || middle[i] != '.') return 0;
    // One or two fields of hex digits.
    int fields = 0;
    for (size_t j = i; j < middle.size();) {
        if (middle[j] != '.' || ++fields > 2) return 0;
        size_t k = ++j;
        while (k < middle.size() && std::isxdigit(static_cast<unsigned char>(middle[k]))) ++k;
        if (k == j) return 0;
        j = k;
    }
    return static_cast<pid_t>(pid);
}

// Leftovers of earlier writes of this target whose process has ended: ours alone, regular files
// alone (never a link or another user's file, whatever its name).
void RemoveStaleTemps(int folder, const std::string& base) {
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t pid = TempOwnerPid(name, base);
        if (pid <= 0 || pid == getpid()) continue;
        struct stat st;
        if (fstatat(listFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or another user's process
        unlinkat(listFd, name.c_str(), 0);
    }
    closedir(dir);
}

// A new private file beside the target, opened for writing; its name goes to tempName. -1 with
// errno set when the folder refuses it.
int CreateTemp(int folder, const std::string& base, std::string& tempName) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned long long random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            errno = EIO;
            return -1;
        }
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%016llx.tmp", static_cast<long>(getpid()),
                      random);
        tempName = "." + base + suffix;
        const int fd = ::openat(folder, tempName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The folder refuses new files but the target may be written: overwrite it where it stands,
// after reserving what it will grow by.
bool WriteInPlace(const TrustedName& target, const struct stat& old, std::string_view bytes) {
    const int fd = ::openat(target.Folder.Get(), target.Name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == old.st_dev &&
              st.st_ino == old.st_ino;
    const off_t oldSize = ok ? st.st_size : 0;
    const off_t newSize = static_cast<off_t>(bytes.size());
    if (ok && newSize > oldSize && posix_fallocate(fd, oldSize, newSize - oldSize) != 0) {
        // Nothing written yet: give back whatever part was reserved.
        [[maybe_unused]] const int restored = ftruncate(fd, oldSize);
        ok = false;
    }
    if (ok) ok = WriteAll(fd, bytes, 0);
    if (ok && newSize < oldSize) ok = ftruncate(fd, newSize) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

bool MayReplace(const std::string& path, Blocker* blocker) {
    TrustedName target;
    struct stat st;
    return CheckTarget(path, target, st, blocker) != Target::Refused;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, Blocker* blocker) {
    TrustedName target;
    struct stat old;
    const Target kind = CheckTarget(path, target, old, blocker);
    if (kind == Target::Refused) return false;
    const int folder = target.Folder.Get();
    RemoveStaleTemps(folder, target.Name);

    std::string tempName;
    const int fd = CreateTemp(folder, target.Name, tempName);
    if (fd < 0) {
        const bool folderRefuses = errno == EACCES || errno == EPERM || errno == EROFS;
        return folderRefuses && kind == Target::Existing && WriteInPlace(target, old, bytes);
    }

    bool ok = WriteAll(fd, bytes, 0);
    // The final bits only once every byte is in; never more than the permission bits.
    const mode_t mode = kind == Target::Existing ? (old.st_mode & 0777) : (0666 & ~CurrentUmask());
    if (ok) ok = fchmod(fd, mode) == 0;
    // The bytes reach the disk before the name moves: otherwise a crash just after the rename
    // could leave an empty file under the old name.
    if (ok) ok = fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = renameat(folder, tempName.c_str(), folder, target.Name.c_str()) == 0;
    if (!ok) {
        unlinkat(folder, tempName.c_str(), 0);
        return false;
    }
    const int dir = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);  // the new name itself on disk; a failure here loses nothing already there
        ::close(dir);
    }
    return true;
}

struct TReplacingWriter::TState {
    TrustedName target;
    struct stat old {};
    Target kind = Target::Refused;
    int fd = -1;
    std::string tempName;
    off_t written = 0;
    bool inPlace = false;  // the folder takes no new files: the bytes wait in held
    std::string held;
    bool failed = false;
};

TReplacingWriter::TReplacingWriter() = default;

TReplacingWriter::~TReplacingWriter() {
    if (!state_ || state_->fd < 0) return;
    ::close(state_->fd);
    unlinkat(state_->target.Folder.Get(), state_->tempName.c_str(), 0);
}

bool TReplacingWriter::Open(const std::string& path, Blocker* blocker) {
    state_ = std::make_unique<TState>();
    TState& s = *state_;
    s.kind = CheckTarget(path, s.target, s.old, blocker);
    if (s.kind == Target::Refused) return false;
    const int folder = s.target.Folder.Get();
    RemoveStaleTemps(folder, s.target.Name);
    s.fd = CreateTemp(folder, s.target.Name, s.tempName);
    if (s.fd >= 0) return true;
    const bool folderRefuses = errno == EACCES || errno == EPERM || errno == EROFS;
    s.inPlace = folderRefuses && s.kind == Target::Existing;
    return s.inPlace;
}

bool TReplacingWriter::Write(std::string_view bytes) {
    if (!state_ || state_->failed) return false;
    TState& s = *state_;
    if (s.inPlace) {
        s.held.append(bytes);
        return true;
    }
    if (s.fd < 0 || !WriteAll(s.fd, bytes, s.written)) {
        s.failed = true;
        return false;
    }
    s.written += static_cast<off_t>(bytes.size());
    return true;
}

bool TReplacingWriter::Commit() {
    if (!state_ || state_->failed) return false;
    TState& s = *state_;
    if (s.inPlace) return WriteInPlace(s.target, s.old, s.held);
    if (s.fd < 0) return false;
    const int folder = s.target.Folder.Get();
    const mode_t mode =
        s.kind == Target::Existing ? (s.old.st_mode & 0777) : (0666 & ~CurrentUmask());
    bool ok = fchmod(s.fd, mode) == 0 && fsync(s.fd) == 0;
    if (::close(s.fd) != 0) ok = false;
    s.fd = -1;
    if (ok) ok = renameat(folder, s.tempName.c_str(), folder, s.target.Name.c_str()) == 0;
    if (!ok) {
        unlinkat(folder, s.tempName.c_str(), 0);
        s.failed = true;
        return false;
    }
    const int dir = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace files
