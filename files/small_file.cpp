// The type is looked at before the file is opened (a device's open alone may act), then checked
// again on the open descriptor, which must be the very file looked at.
#include "files/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace files {

ReadOutcome ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes, Owner owner,
                          Blocker* blocker) {
    bytes.clear();
    TrustedName at;
    switch (WalkTrusted(path, at, blocker)) {
        case WalkOutcome::Reached:
            break;
        case WalkOutcome::NoFolder:
            return ReadOutcome::Missing;
        case WalkOutcome::Untrusted:
            return ReadOutcome::Untrusted;
        case WalkOutcome::Failed:
            return ReadOutcome::Unreadable;
    }
    struct stat before;
    if (fstatat(at.Folder.Get(), at.Name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    // A link left at the end is a dangling one of a trusted owner.
    if (S_ISLNK(before.st_mode)) return ReadOutcome::Missing;
    if (!S_ISREG(before.st_mode)) return ReadOutcome::NotRegular;
    if (owner == Owner::MineOrRoot && !TrustedOwner(before.st_uid)) {
        if (blocker != nullptr) *blocker = {Blocker::Kind::OthersFile, at.Path, before.st_uid};
        return ReadOutcome::NotOwned;
    }
    if (static_cast<unsigned long long>(before.st_size) > maxBytes) return ReadOutcome::TooLarge;

    // O_NONBLOCK: should a FIFO have taken the name meanwhile, the open does not wait for a
    // writer; O_NOFOLLOW: nor does a link put there meanwhile lead anywhere.
    const int fd = ::openat(at.Folder.Get(), at.Name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ReadOutcome::Unreadable;
    const UniqueFd file(fd);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != before.st_dev ||
        st.st_ino != before.st_ino)
        return ReadOutcome::Unreadable;
    // The file may grow while read: never take more than maxBytes + 1.
    std::string data(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t have = 0;
    for (;;) {
        if (have == data.size()) {
            if (data.size() > maxBytes) break;
            data.resize(std::min(maxBytes + 1, data.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadOutcome::Unreadable;
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > maxBytes) return ReadOutcome::TooLarge;
    data.resize(have);
    bytes = std::move(data);
    return ReadOutcome::Read;
}

}  // namespace files
