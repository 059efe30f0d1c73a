// The new file is named ".<name>.<pid>.<n>.<hex time>.tmp" beside the target; the pid in the
// name is what tells a leftover of a killed process from a write still under way.
#include "files/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "files/trusted_links.h"

namespace files {
namespace {

std::string BaseOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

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

// May the user write this existing file? The kernel's answer for the effective user, and never
// a file without any write permission bit, whoever asks.
bool Writable(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

enum class Target { New, Existing, Refused };

// The file a write of path would replace; st is its status when it exists.
Target CheckTarget(const std::string& path, std::string& target, struct stat& st) {
    const std::optional<std::string> resolved = ResolveTrustedLinks(path);
    if (!resolved) return Target::Refused;
    target = *resolved;
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? Target::New : Target::Refused;
    if (!S_ISREG(st.st_mode) || !Writable(target, st)) return Target::Refused;
    return Target::Existing;
}

// ".<base>.<pid>.<n>.<hex>.tmp" with base given: the pid, or 0 when name is not of that form.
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
    size_t j = ++i;
    for (; j < middle.size() && middle[j] >= '0' && middle[j] <= '9'; ++j) {
    }
    if (j == i || j == middle.size() || middle[j] != '.') return 0;
    size_t k = ++j;
    for (; k < middle.size() && std::isxdigit(static_cast<unsigned char>(middle[k])); ++k) {
    }
    if (k == j || k != middle.size()) return 0;
    return static_cast<pid_t>(pid);
}

// Leftovers of earlier writes of this target whose process has ended: ours alone, regular files
// alone (never a link or another user's file, whatever its name).
void RemoveStaleTemps(const std::string& folder, const std::string& base) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t pid = TempOwnerPid(name, base);
        if (pid <= 0 || pid == getpid()) continue;
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or another user's process
        unlinkat(dirFd, name.c_str(), 0);
    }
    closedir(dir);
}

// A new file beside target, opened for writing; its name goes to tempPath. -1 with errno set
// when the folder refuses it.
int CreateTemp(const std::string& target, std::string& tempPath) {
    const std::string folder = FolderOf(target);
    const std::string base = BaseOf(target);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.tmp", static_cast<long>(getpid()),
                      ++counter, static_cast<unsigned long>(std::time(nullptr)));
        tempPath = folder + "/." + base + suffix;
        // 0666 less the umask, as any new file gets.
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The folder refuses new files but the target may be written: overwrite it where it stands,
// after reserving what it will grow by.
bool WriteInPlace(const std::string& target, const struct stat& old, std::string_view bytes) {
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

bool MayReplace(const std::string& path) {
    std::string target;
    struct stat st;
    return CheckTarget(path, target, st) != Target::Refused;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
    std::string target;
    struct stat old;
    const Target kind = CheckTarget(path, target, old);
    if (kind == Target::Refused) return false;
    RemoveStaleTemps(FolderOf(target), BaseOf(target));

    std::string tempPath;
    const int fd = CreateTemp(target, tempPath);
    if (fd < 0) {
        const bool folderRefuses = errno == EACCES || errno == EPERM || errno == EROFS;
        return folderRefuses && kind == Target::Existing && WriteInPlace(target, old, bytes);
    }

    bool ok = WriteAll(fd, bytes, 0);
    if (ok && kind == Target::Existing) ok = fchmod(fd, old.st_mode & 07777) == 0;
    // The bytes reach the disk before the name moves: otherwise a crash just after the rename
    // could leave an empty file under the old name.
    if (ok) ok = fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);  // the new name itself on disk; a failure here loses nothing already there
        ::close(dir);
    }
    return true;
}

}  // namespace files
