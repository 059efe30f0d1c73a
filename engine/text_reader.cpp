// The log reader: open, read in blocks or whole, and cut into lines by CR, LF and CR LF.
#include "engine/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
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

// Bytes scanned at a time: the line ends of one stretch fit in a small table.
constexpr size_t kStretch = 8192;

}  // namespace

TLogStream::TLogStream(const std::string& path, size_t blockSize, TScanKind kind)
    : path_(path), kind_(kind) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ownFd_ = true;
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (fd_ >= 0) ::close(fd_);
        throw EFOpenError(text::FileCannotOpen(), path);
    }
    Init(blockSize);
}

TLogStream::TLogStream(int fd, const std::string& name, size_t blockSize, TScanKind kind)
    : fd_(fd), path_(name), kind_(kind) {
    Init(blockSize);
}

void TLogStream::Init(size_t blockSize) {
    block_ = std::max<size_t>(blockSize, 1);
    cap_ = block_ + 2 * 64;
    buf_.reset(new unsigned char[cap_]);
    ends_.resize(kStretch);
    counts_.resize(kStretch);
}

TLogStream::~TLogStream() {
    if (ownFd_ && fd_ >= 0) ::close(fd_);
}

// Moves the bytes still needed to the front, makes room for a block, and reads it.
bool TLogStream::ReadMore() {
    const size_t shift = std::min(begin_, scanned_);
    if (shift > 0) {
        std::memmove(buf_.get(), buf_.get() + shift, len_ - shift);
        len_ -= shift;
        begin_ -= shift;
        scanned_ -= shift;
    }
    if (cap_ - len_ < block_) {
        // A line longer than the blocks read so far: the buffer grows to hold it.
        const size_t bigger = std::max(cap_ * 2, len_ + block_);
        std::unique_ptr<unsigned char[]> grown(new unsigned char[bigger]);
        std::memcpy(grown.get(), buf_.get(), len_);
        buf_ = std::move(grown);
        cap_ = bigger;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buf_.get() + len_, block_);
        if (n > 0) {
            len_ += static_cast<size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) throw EReadError(text::FileCannotRead(), path_);
    }
}

// Scans the next stretch: whole 64-byte chunks with the byte after them in hand, or at the end
// of the file everything left. False when there is not enough to scan.
bool TLogStream::ScanMore() {
    size_t n;
    bool last = false;
    if (eof_) {
        if (scanned_ == len_) return false;
        n = std::min(len_ - scanned_, kStretch);
        last = scanned_ + n == len_;
    } else {
        if (len_ - scanned_ < 64 + 1) return false;
        n = std::min((len_ - scanned_ - 1) / 64 * 64, kStretch);
    }
    stretch_ = scanned_;
    found_ = ScanLineEnds(kind_, buf_.get() + scanned_, n, last, state_, ends_.data(),
                          counts_.data());
    taken_ = 0;
    scanned_ += n;
    return true;
}

bool TLogStream::Next(std::string_view& line, int64_t& chars) {
    for (;;) {
        if (taken_ < found_) {
            const size_t end = stretch_ + ends_[taken_];
            const uint64_t count = counts_[taken_];
            ++taken_;
            line = std::string_view(reinterpret_cast<const char*>(buf_.get()) + begin_,
                                    end - begin_);
            chars = static_cast<int64_t>(count - countAtBegin_);
            countAtBegin_ = count;
            // A line end is scanned only with the byte after it in hand (or at the end of the
            // file), so the LF of a CR LF is always seen here.
            begin_ = end + 1;
            if (buf_[end] == '\r' && begin_ < len_ && buf_[begin_] == '\n') ++begin_;
            return true;
        }
        if (ScanMore()) continue;
        if (!eof_) {
            ReadMore();
            continue;
        }
        if (begin_ < len_) {
            // The last line, without a line end.
            line = std::string_view(reinterpret_cast<const char*>(buf_.get()) + begin_,
                                    len_ - begin_);
            chars = static_cast<int64_t>(state_.counted - countAtBegin_);
            countAtBegin_ = state_.counted;
            begin_ = len_;
            return true;
        }
        return false;
    }
}

void TLogStream::Drain() {
    while (!eof_) {
        begin_ = scanned_ = len_;
        found_ = taken_ = 0;
        ReadMore();
    }
}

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
