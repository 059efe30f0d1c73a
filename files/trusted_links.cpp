// Reading a link chain one link at a time, each through an O_PATH descriptor of the link itself.
#include "files/trusted_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace files {
namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain

bool TrustedOwner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::optional<std::string> ResolveTrustedLinks(const std::string& path) {
    std::string at = path;
    for (int depth = 0; depth <= kMaxLinks; ++depth) {
        const int fd = ::open(at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        // Missing, or a folder on the way that cannot be searched: the caller's own open or
        // create then meets the same answer.
        if (fd < 0) return at;
        struct stat st;
        if (fstat(fd, &st) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) {
            ::close(fd);
            return at;
        }
        if (!TrustedOwner(st.st_uid)) {
            ::close(fd);
            return std::nullopt;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlinkat(fd, "", target.data(), target.size());
        ::close(fd);
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<size_t>(n));
        at = target[0] == '/' ? target : FolderOf(at) + "/" + target;
    }
    return std::nullopt;
}

}  // namespace files
