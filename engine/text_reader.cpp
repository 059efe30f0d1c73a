// The log reader: open, read whole, and cut into lines by CR, LF and CR LF.
#include "engine/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/errors.h"
#include "engine/texts.h"

namespace engine {
namespace {

// Closes the descriptor on every path out of LoadTextLines.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The first CR or LF in [p, end), or end. Eight bytes at a time: a word without any byte below
// 0x0E cannot hold either, and text lines rarely hold such bytes.
const char* FindLineEnd(const char* p, const char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (((w - kOnes * 0x0E) & ~w & kHighs) != 0) {
            for (int i = 0; i < 8; ++i) {
                if (p[i] == '\r' || p[i] == '\n') return p + i;
            }
        }
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}

}  // namespace

bool TTextLines::Cursor::Next(std::string_view& line) {
    if (p_ >= end_) return false;
    const char* e = FindLineEnd(p_, end_);
    line = std::string_view(p_, static_cast<size_t>(e - p_));
    if (e == end_) {
        p_ = end_;
    } else {
        p_ = e + 1;
        if (*e == '\r' && p_ < end_ && *p_ == '\n') ++p_;
    }
    return true;
}

size_t TTextLines::Count() const {
    size_t n = 0;
    std::string_view line;
    for (Cursor c = Lines(); c.Next(line);) ++n;
    return n;
}

std::vector<std::string_view> TTextLines::ToVector() const {
    std::vector<std::string_view> out;
    out.reserve(Count());
    std::string_view line;
    for (Cursor c = Lines(); c.Next(line);) out.push_back(line);
    return out;
}

void TTextLines::Clear() {
    data_.reset();
    size_ = 0;
}

void LoadTextLines(const std::string& path, TTextLines& lines) {
    lines.Clear();
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        throw EFOpenError(text::FileCannotOpen(), path);
    }
    // A regular file is read into a buffer of its size (one byte more, to see the end at once);
    // anything else, or a file that grows meanwhile, makes the buffer grow.
    size_t capacity = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 65536;
    std::unique_ptr<char[]> data(new char[capacity]);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            const size_t bigger = capacity * 2;
            std::unique_ptr<char[]> grown(new char[bigger]);
            std::memcpy(grown.get(), data.get(), size);
            data = std::move(grown);
            capacity = bigger;
        }
        const ssize_t n = ::read(file.get(), data.get() + size, capacity - size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EReadError(text::FileCannotRead(), path);
        }
        size += static_cast<size_t>(n);
    }
    lines.data_ = std::move(data);
    lines.size_ = size;
}

}  // namespace engine
