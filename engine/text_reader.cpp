// The log reader: open, read in blocks or whole, and cut into lines by CR, LF and CR LF.
#include "engine/text_reader.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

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
// Lines handed over at a time, and how many batches and buffers the reader thread may run ahead.
// When it needs a fresh buffer, the caller holds one, the batches waiting hold at most kMaxReady
// (the newest being the reader's own), so kMaxReady + 2 always suffice; one more for slack. Eight
// batches (two MiB of blocks) let either thread run on through the other's hiccups.
constexpr size_t kBatchLines = 8192;
constexpr size_t kMaxReady = 8;
constexpr size_t kMaxBuffers = kMaxReady + 3;

// The processors this process may run on (taskset counts).
int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
#else
    return static_cast<int>(std::thread::hardware_concurrency());
#endif
}

// Thrown inside the reader thread when the stream is closed early.
struct TStopped {};

}  // namespace

struct TLogStream::TShared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TBatch> ready;  // cut, not yet taken by the caller
    std::vector<TBuf*> free;   // buffers the caller is done with
    // Line tables the caller is done with, kept for their room.
    std::vector<std::vector<TLineRef>> spareLines;
    bool stop = false;
    std::thread thread;
};

TLogStream::TLogStream(const std::string& path, size_t blockSize, TScanKind kind, TThreads threads,
                       TLineTagger tagger, size_t lineKeep, TInputEncoding encoding,
                       const std::atomic<bool>* cancel)
    : path_(path), cancel_(cancel) {
    // Without waiting: a FIFO's open would wait for a writer, where no cancel is heard. The
    // source waits for its input while reading instead.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ownFd_ = true;
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (fd_ >= 0) ::close(fd_);
        throw EFOpenError(text::FileCannotOpen(), path);
    }
    // A file of a block or two is not worth a thread.
    const bool small = S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= 2 * blockSize;
    Open(blockSize, kind, small && threads == TThreads::Auto ? TThreads::One : threads, tagger,
         lineKeep, encoding);
}

TLogStream::TLogStream(int fd, const std::string& name, size_t blockSize, TScanKind kind,
                       TThreads threads, TLineTagger tagger, size_t lineKeep,
                       TInputEncoding encoding, const std::atomic<bool>* cancel)
    : fd_(fd), path_(name), cancel_(cancel) {
    Open(blockSize, kind, threads, tagger, lineKeep, encoding);
}

void TLogStream::Open(size_t blockSize, TScanKind kind, TThreads threads, TLineTagger tagger,
                      size_t lineKeep, TInputEncoding encoding) {
    block_ = std::max<size_t>(blockSize, 1);
    const bool twoCores =
        threads == TThreads::Two || (threads == TThreads::Auto && UsableCores() >= 2);
    try {
        source_ = std::make_unique<TLogSource>(fd_, path_, encoding, block_, twoCores,
                                               TReadStops{cancel_, &closing_});
    } catch (...) {
        if (ownFd_ && fd_ >= 0) ::close(fd_);
        throw;
    }
    lineKeep_ = lineKeep;
    kind_ = kind;
    tagger_ = tagger;
    bufs_.push_back(std::make_unique<TBuf>());
    cur_ = bufs_.back().get();
    cur_->cap = block_ + 2 * 64;
    cur_->data.reset(new char[cur_->cap]);
    ends_.resize(kStretch);
    counts_.resize(kStretch);
    threaded_ = twoCores;
    if (threaded_) {
        shared_ = std::make_unique<TShared>();
        try {
            shared_->thread = std::thread([this] { Produce(); });
        } catch (const std::system_error&) {
            // No thread to be had: the caller reads, as on one core.
            shared_.reset();
            threaded_ = false;
        }
    }
}

TLogStream::~TLogStream() {
    closing_.store(true, std::memory_order_relaxed);
    if (shared_) {
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->stop = true;
        }
        shared_->changed.notify_all();
        shared_->thread.join();
    }
    if (ownFd_ && fd_ >= 0) ::close(fd_);
}

size_t TLogStream::BufferSize() const {
    std::unique_lock<std::mutex> lock;
    if (shared_) lock = std::unique_lock<std::mutex>(shared_->mutex);
    size_t total = 0;
    for (const auto& b : bufs_) total += b->cap;
    return total;
}

// The reader thread: cuts batches and queues them, then an end (or the failure).
void TLogStream::Produce() {
    TShared& sh = *shared_;
    try {
        for (;;) {
            TBatch b;
            {
                std::lock_guard<std::mutex> lock(sh.mutex);
                if (!sh.spareLines.empty()) {
                    b.lines = std::move(sh.spareLines.back());
                    sh.spareLines.pop_back();
                }
            }
            const bool more = Cut(b);
            b.end = !more;
            b.read = readTotal_;
            {
                std::unique_lock<std::mutex> lock(sh.mutex);
                sh.changed.wait(lock, [&] { return sh.ready.size() < kMaxReady || sh.stop; });
                if (sh.stop) return;
                sh.ready.push_back(std::move(b));
            }
            sh.changed.notify_all();
            if (!more) return;
        }
    } catch (const TStopped&) {
    } catch (...) {
        // Cut reads only with no line in hand, so no line is lost with the failure.
        TBatch b;
        b.end = true;
        b.failure = std::current_exception();
        {
            std::lock_guard<std::mutex> lock(sh.mutex);
            sh.ready.push_back(std::move(b));
        }
        sh.changed.notify_all();
    }
}

bool TLogStream::NextBatch() {
    if (done_) return false;
    at_ = 0;
    if (!threaded_) {
        const bool more = Cut(batch_);
        batch_.read = readTotal_;
        if (!more) {
            batch_.lines.clear();
            done_ = true;
        }
        if (hook_) hook_(batch_.read);
        return more;
    }
    TShared& sh = *shared_;
    TBuf* const old = batch_.buf;
    {
        std::unique_lock<std::mutex> lock(sh.mutex);
        sh.changed.wait(lock, [&] { return !sh.ready.empty(); });
        if (batch_.lines.capacity() >= kBatchLines)
            sh.spareLines.push_back(std::move(batch_.lines));
        batch_ = std::move(sh.ready.front());
        sh.ready.pop_front();
        // Batches use the buffers in turn: once a batch comes from another buffer, no later one
        // comes from the old.
        if (old != nullptr && old != batch_.buf) sh.free.push_back(old);
    }
    sh.changed.notify_all();
    if (batch_.failure) {
        done_ = true;
        std::rethrow_exception(batch_.failure);
    }
    if (hook_) hook_(batch_.read);
    if (batch_.end) {
        done_ = true;
        return false;
    }
    return true;
}

void TLogStream::Drain() {
    if (threaded_) {
        while (NextBatch()) {
        }
        return;
    }
    while (!eof_) {
        begin_ = scanned_ = len_;
        found_ = taken_ = 0;
        ReadMore();
    }
}

TLogReading TLogStream::Reading() const {
    TLogReading r = source_->Reading();
    r.FirstNoFormLine = noFormLine_;
    r.FirstInvalidLine = invalidLine_;
    return r;
}

void TLogStream::NextMark() {
    nextMark_ = std::min(noFormLine_ == 0 ? source_->FirstNoFormAt() : TLogSource::kNowhere,
                         invalidLine_ == 0 ? source_->FirstInvalidAt() : TLogSource::kNowhere);
}

void TLogStream::PlaceMarksIn(uint64_t lineEnd) {
    if (noFormLine_ == 0 && source_->FirstNoFormAt() < lineEnd) noFormLine_ = lines_;
    if (invalidLine_ == 0 && source_->FirstInvalidAt() < lineEnd) invalidLine_ = lines_;
    NextMark();
}

void TLogStream::Add(TBatch& b, size_t start, size_t size, int64_t chars) {
    // ReadMore keeps no more of a line than this; what followed the head in the buffer belongs
    // to later bytes of the line, or to the next lines.
    size = std::min(size, lineKeep_);
    const uint8_t tag =
        tagger_ != nullptr ? tagger_(std::string_view(cur_->data.get() + start, size)) : 0;
    b.lines.push_back({start, size, chars, lineAt_, tag});
}

bool TLogStream::Cut(TBatch& b) {
    b.buf = cur_;
    b.lines.clear();
    b.lines.reserve(kBatchLines);
    const char* data = cur_->data.get();
    for (;;) {
        if (taken_ < found_) {
            if (b.lines.size() == kBatchLines) return true;
            // The lines of the ends found, as many as the batch takes, with the cutter's state in
            // locals: the loop runs once a line.
            const size_t stop = taken_ + std::min(found_ - taken_, kBatchLines - b.lines.size());
            size_t begin = begin_;
            uint64_t countAt = countAtBegin_;
            // The first line may have begun in bytes since dropped (a long line's tail), where
            // base_ no longer counts: its place is kept apart.
            uint64_t at = lineAt_;
            // What the tagger cannot change, in locals: it is called through a pointer.
            const size_t stretch = stretch_, len = len_, keep = lineKeep_;
            const uint64_t base = base_;
            const uint32_t* const ends = ends_.data();
            const uint64_t* const counts = counts_.data();
            const TLineTagger tagger = tagger_;
            const size_t first = b.lines.size();
            b.lines.resize(first + (stop - taken_));
            TLineRef* out = b.lines.data() + first;
            for (size_t k = taken_; k < stop; ++k) {
                const size_t end = stretch + ends[k];
                const uint64_t count = counts[k];
                ++lines_;
                if (base + end > nextMark_) PlaceMarksIn(base + end);
                const size_t size = std::min(end - begin, keep);
                const uint8_t tag =
                    tagger != nullptr ? tagger(std::string_view(data + begin, size)) : 0;
                *out++ = {begin, size, static_cast<int64_t>(count - countAt), at, tag};
                countAt = count;
                // A line end is scanned only with the byte after it in hand (or at the end of
                // the file), so the LF of a CR LF is always seen here.
                begin = end + 1;
                if (data[end] == '\r' && begin < len && data[begin] == '\n') ++begin;
                // A line end lies among the bytes scanned, where base_ counts right.
                at = base + begin;
            }
            taken_ = stop;
            begin_ = begin;
            countAtBegin_ = countAt;
            lineAt_ = at;
            continue;
        }
        if (ScanMore()) continue;
        if (!eof_) {
            // The lines in hand go first: reading may move the bytes.
            if (!b.lines.empty()) return true;
            ReadMore();
            b.buf = cur_;
            data = cur_->data.get();
            continue;
        }
        if (begin_ < len_) {
            // The last line, without a line end.
            PlaceMarks(TLogSource::kNowhere);
            Add(b, begin_, len_ - begin_, static_cast<int64_t>(state_.counted - countAtBegin_));
            countAtBegin_ = state_.counted;
            begin_ = len_;
        }
        return !b.lines.empty();
    }
}

TLogStream::TBuf* TLogStream::FreshBuffer(size_t need) {
    TShared& sh = *shared_;
    TBuf* b = nullptr;
    {
        std::unique_lock<std::mutex> lock(sh.mutex);
        sh.changed.wait(lock,
                        [&] { return !sh.free.empty() || bufs_.size() < kMaxBuffers || sh.stop; });
        if (sh.stop) throw TStopped{};
        if (!sh.free.empty()) {
            b = sh.free.back();
            sh.free.pop_back();
        } else {
            bufs_.push_back(std::make_unique<TBuf>());
            b = bufs_.back().get();
        }
    }
    if (b->cap < need) {
        std::unique_ptr<char[]> data(new char[need]);
        std::lock_guard<std::mutex> lock(sh.mutex);  // for BufferSize
        b->data = std::move(data);
        b->cap = need;
    }
    return b;
}

void TLogStream::CheckCancel() const {
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) throw ERunCancelled();
}

// Keeps the bytes still needed (the line begun and what is not scanned), makes room for a block
// and reads it. The bytes move to the front of the buffer, or, when the caller may still be
// reading the buffer, to a fresh one. Of a line longer than lineKeep_ only its head stays: the
// bytes scanned past it are counted already and dropped, so the buffer never grows beyond
// lineKeep_ and a block.
void TLogStream::ReadMore() {
    // Once a block: a line may run on for gigabytes (a NUL-filled tail, /dev/zero) without a
    // batch of lines to hand over.
    CheckCancel();
    const size_t keep = std::min(begin_, scanned_);
    // The kept bytes are [keep, headEnd) and [scanned_, len_).
    const size_t headEnd =
        scanned_ > begin_ && scanned_ - begin_ > lineKeep_ ? begin_ + lineKeep_ : scanned_;
    const size_t head = headEnd - keep, rest = len_ - scanned_;
    const size_t need = head + rest + block_ + 2 * 64;
    auto gather = [&](char* to, const char* from) {
        std::memmove(to, from + keep, head);
        std::memmove(to + head, from + scanned_, rest);
    };
    TBuf* target = cur_;
    // In the thread, the buffer of the last batch handed over may still be in the caller's hands
    // (unless no line of it was cut: keep is then 0).
    const bool handedOver = threaded_ && keep > 0;
    if (handedOver) {
        target = FreshBuffer(need);
        gather(target->data.get(), cur_->data.get());
    } else if (cur_->cap < need) {
        // A line longer than the blocks read so far: the buffer grows to hold it.
        const size_t bigger = std::max(cur_->cap * 2, need);
        std::unique_ptr<char[]> grown(new char[bigger]);
        gather(grown.get(), cur_->data.get());
        std::unique_lock<std::mutex> lock;
        if (threaded_) lock = std::unique_lock<std::mutex>(shared_->mutex);  // for BufferSize
        cur_->data = std::move(grown);
        cur_->cap = bigger;
    } else if (keep > 0 || headEnd < scanned_) {
        // Both move towards the front, the head first, so neither overwrites what is yet to move.
        gather(cur_->data.get(), cur_->data.get());
    }
    cur_ = target;
    base_ += scanned_ - head;
    len_ = head + rest;
    begin_ -= keep;
    scanned_ = head;
    const size_t n = source_->Read(cur_->data.get() + len_, block_);
    len_ += n;
    readTotal_ = source_->BytesRead();
    eof_ = n == 0;
    NextMark();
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
    found_ =
        ScanLineEnds(kind_, reinterpret_cast<const unsigned char*>(cur_->data.get()) + scanned_, n,
                     last, state_, ends_.data(), counts_.data());
    taken_ = 0;
    scanned_ += n;
    return true;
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
