// Replacing a file through a new file beside it and rename(2), which swaps the name in one step:
// a reader or a crash sees either the old bytes or the new ones, never a part.
#include "app/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

namespace app {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a chain of symbolic links ends in (the path itself when it is no link). A chain
// that does not end gives the last link read, and the write then fails on it.
std::string ResolveLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0) return path;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') target = FolderOf(path) + "/" + target;
        path = std::move(target);
    }
    return path;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A new file beside target, opened for writing; its name goes to tempPath. -1 when the folder
// refuses it.
int CreateTemp(const std::string& target, std::string& tempPath) {
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(target.rfind('/') + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.tmp", static_cast<long>(getpid()),
                      ++counter, static_cast<unsigned long>(std::time(nullptr)));
        tempPath = folder + "/." + base + suffix;
        // 0666 less the umask, as any new file gets.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
    const std::string target = ResolveLinks(path);
    std::string tempPath;
    const int fd = CreateTemp(target, tempPath);
    if (fd < 0) return false;

    bool ok = WriteAll(fd, bytes);
    struct stat old;
    if (ok && stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = fchmod(fd, old.st_mode & 07777) == 0;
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

}  // namespace app
