// The browser's view of the local disk.
#include "aircraft/disk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "aircraft/cp932_text.h"

namespace aircraft {
namespace {

// The name's bytes with ASCII letters upper-cased, byte by byte: the order must not depend on how
// a name converts to CP932.
std::string UpperBytes(std::string_view raw) {
    std::string out(raw);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool IsKind(const std::string& path, NodeKind kind) {
    struct stat st;
    // stat follows links, so a link counts as what it points to; a node that cannot be reached is
    // of no kind.
    if (::stat(path.c_str(), &st) != 0) return false;
    switch (kind) {
        case NodeKind::File:
            return S_ISREG(st.st_mode);
        case NodeKind::Folder:
            return S_ISDIR(st.st_mode);
        // For Any, every node stat reaches counts.
        case NodeKind::Any:
            break;
    }
    return true;
}

std::vector<DiskName> ListFolder(const std::string& folder, NodeKind kind, bool* opened) {
    std::vector<DiskName> names;
    // An empty folder means the current one; names are then checked relative to it too.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                            ::closedir);
    // opened tells only whether opendir worked; a failing readdir just ends the listing.
    if (opened != nullptr) *opened = dir != nullptr;
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string raw = e->d_name;
        if (raw == "." || raw == "..") continue;
        // The listing's own type spares a stat per name; links and unknown types are followed.
        const bool known = e->d_type == DT_REG || e->d_type == DT_DIR;
        // A regular file or folder type decides at once; links, unknown and other types go to
        // stat, which drops anything of the wrong kind.
        if (kind != NodeKind::Any && (known ? (e->d_type == DT_REG) != (kind == NodeKind::File)
                                            : !IsKind(folder + raw, kind)))
            continue;
        // Each name keeps its raw bytes for paths and its CP932 text for the rules.
        names.push_back({raw, DiskNameToCp932(raw)});
    }
    std::vector<std::string> upper;
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        upper.push_back(UpperBytes(names[i].Raw));
        order[i] = i;
    }
    // Upper-cased bytes first, then raw bytes, so "ABC" precedes "abc" and the order is the same
    // on every run.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return upper[a] != upper[b] ? upper[a] < upper[b] : names[a].Raw < names[b].Raw;
    });
    std::vector<DiskName> sorted;
    sorted.reserve(names.size());
    for (size_t i : order) sorted.push_back(std::move(names[i]));
    return sorted;
}

std::vector<DiskName> MatchFiles(const std::string& folder, std::string_view pattern) {
    return MatchNames(ListFolder(folder, NodeKind::File), pattern);
}

std::vector<DiskName> MatchNames(const std::vector<DiskName>& files, std::string_view pattern) {
    std::vector<DiskName> out;
    for (const DiskName& n : files) {
        if (n.Raw[0] == '.') continue;
        // The pattern is matched against the CP932 text, not the raw bytes.
        if (MatchWildcard(pattern, n.Text)) out.push_back(n);
    }
    return out;
}

bool HasMatchingFile(const std::string& folder, std::string_view pattern) {
    return !MatchFiles(folder, pattern).empty();
}

bool FindFixedName(const std::string& folder, std::string_view name, NodeKind kind,
                   DiskName& found) {
    return FindFixedNameIn(ListFolder(folder, kind), name, found);
}

bool FindFixedNameIn(const std::vector<DiskName>& names, std::string_view name, DiskName& found) {
    // An exact match anywhere wins over an earlier case-insensitive one; within a pass the listing
    // order decides.
    for (const DiskName& n : names) {
        if (n.Text == name) {
            found = n;
            return true;
        }
    }
    for (const DiskName& n : names) {
        if (EqualsIgnoringCase(n.Text, name)) {
            found = n;
            return true;
        }
    }
    return false;
}

namespace {

// A regular file opened for reading, closed on every path out.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        struct stat st;
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    // Bytes read (0 at the end), or -1.
    ssize_t Read(char* buf, size_t size) {
        for (;;) {
            const ssize_t n = ::read(fd_, buf, size);
            // A read interrupted by a signal is retried; other errors return -1.
            if (n >= 0 || errno != EINTR) return n;
        }
    }

private:
    int fd_;
};

}  // namespace

ReadResult ReadFileHead(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    ReadOnlyFile file(path);
    if (!file.IsOpen()) return ReadResult::CannotOpen;
    char buf[65536];
    // Short reads continue until limit bytes or the end; a limit of 0 reads nothing and gives Ok.
    while (bytes.size() < limit) {
        const ssize_t n = file.Read(buf, std::min(sizeof buf, limit - bytes.size()));
        // A read error reports CannotOpen and leaves the bytes read so far.
        if (n < 0) return ReadResult::CannotOpen;
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return ReadResult::Ok;
}

ReadResult ReadLines(const std::string& path, LineEnds ends, const LineVisitor& onLine) {
    ReadOnlyFile file(path);
    if (!file.IsOpen()) return ReadResult::CannotOpen;
    LineCutter cutter(ends, onLine);
    // A 64 KiB block on the heap; LineCutter carries lines that span blocks.
    std::unique_ptr<char[]> buf(new char[65536]);
    for (;;) {
        const ssize_t n = file.Read(buf.get(), 65536);
        if (n < 0) return ReadResult::CannotOpen;
        // A zero-byte read is the end and goes to Feed as an empty last block, flushing an unended
        // line. The loop also stops when the visitor wants no more, still giving Ok.
        if (!cutter.Feed(std::string_view(buf.get(), static_cast<size_t>(n)), n == 0)) break;
    }
    return ReadResult::Ok;
}

}  // namespace aircraft
