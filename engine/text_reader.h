// The log reader. TLogStream hands out a file's lines one by one, read in blocks, with each
// line's CountChars found in the same pass; the tally reads every log so. LoadTextLines reads one
// log file whole into one buffer, with its lines as views into it.
//
// Line ends: CR LF is one line end, a lone CR one, a lone LF one (so LF CR is two). A file that
// ends with a line end has no empty last line; an empty file has no lines. Every other byte stays
// in its line unchanged, NUL included: the engine treats NUL as an ordinary byte (a counter skips
// it like any control byte; the quote matcher sees the line only up to it). A CR LF pair is one
// line end wherever blocks fall.
//
// Memory: TLogStream holds a few blocks and at most kLineKeep bytes of a line, whatever the
// file's size and however long its lines (a log of a crashed machine may end in gigabytes of NUL
// without a line end; /dev/zero never ends). LoadTextLines holds the file's size plus a few
// bytes; no string per line. Lines are cut on demand by a cursor, and a line list is built only
// when a caller asks for one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_scan.h"
#include "engine/log_source.h"

namespace engine {

// The most of a line TLogStream keeps. A longer line is handed on as its first kLineKeep bytes,
// with the count of the visible characters of the whole line: the count is the one thing that
// needs every byte, and it is taken as the bytes stream past. All else sees the head alone: the
// header, date and end-mark tests and a header's fields lie in a line's first bytes (a room line,
// known by its end, is text beyond this length), and the quote test sees a line only up to its
// first NUL, which in a NUL-filled tail comes long before. No real log line comes near; the lines
// of a corrupt log stop costing memory here.
inline constexpr size_t kLineKeep = size_t{256} << 10;

// The lines of one log, streamed: a line end that a block boundary splits (CR at the end of one
// block, LF at the start of the next) is still one line end, and a line longer than a block
// arrives whole, up to kLineKeep bytes (lineKeep, for tests). Raises EFOpenError
// "ﾌｧｲﾙ %s は開けません" when the file cannot be opened or is a folder, and EReadError
// "ﾌｧｲﾙ %s を読み込めません" when a read fails after the open (after the lines read before the
// failure).
//
// With a second core, a reader thread reads, cuts and counts the next blocks while the caller
// works on the lines of the current one. The lines and their order are the same either way; only
// who reads differs.
//
// encoding: the log's bytes are read as CP932 (by default), or recognised and converted to CP932
// before the lines are cut (TLogSource); the line keep applies to the converted bytes.
//
// cancel: once it is true, Next raises ERunCancelled, within a block of reading even inside an
// endless line, and within a twentieth of a second while input does not come (a FIFO without a
// writer, a silent pipe). A path is opened without waiting (a FIFO's open would wait for a
// writer): such input is waited for while reading, where a cancel or the stream's end is heard.
class TLogStream {
public:
    // A quarter MiB: a block is written by the read, scanned, cut and then read again on the
    // other core, and the blocks in flight stay in the caches (1 MiB ones did not).
    static constexpr size_t kBlockSize = size_t{1} << 18;
    enum class TThreads { Auto, One, Two };
    // Tags each line as it is cut (on the reader thread, if any): a pure function of the line.
    using TLineTagger = uint8_t (*)(std::string_view line);

    explicit TLogStream(const std::string& path, size_t blockSize = kBlockSize,
                        TScanKind kind = BestScanKind(), TThreads threads = TThreads::Auto,
                        TLineTagger tagger = nullptr, size_t lineKeep = kLineKeep,
                        TInputEncoding encoding = TInputEncoding::Cp932,
                        const std::atomic<bool>* cancel = nullptr);
    // An open descriptor (standard input), left open at the end; name stands for it in messages.
    TLogStream(int fd, const std::string& name, size_t blockSize = kBlockSize,
               TScanKind kind = BestScanKind(), TThreads threads = TThreads::Auto,
               TLineTagger tagger = nullptr, size_t lineKeep = kLineKeep,
               TInputEncoding encoding = TInputEncoding::Cp932,
               const std::atomic<bool>* cancel = nullptr);
    ~TLogStream();
    TLogStream(const TLogStream&) = delete;
    TLogStream& operator=(const TLogStream&) = delete;

    // The next line without its line end (its first lineKeep bytes), valid until the next call,
    // and the CountChars of the whole line; false after the last line.
    bool Next(std::string_view& line, int64_t& chars) {
        uint8_t tag;
        return Next(line, chars, tag);
    }
    // The same with the line's tag (0 without a tagger).
    bool Next(std::string_view& line, int64_t& chars, uint8_t& tag) {
        uint64_t at;
        return Next(line, chars, tag, at);
    }
    // The same with where the line begins among the log's bytes as read (CP932: after the
    // conversion of a log stored otherwise, and after a byte order mark).
    bool Next(std::string_view& line, int64_t& chars, uint8_t& tag, uint64_t& at) {
        if (at_ == batch_.lines.size() && !NextBatch()) return false;
        const TLineRef& r = batch_.lines[at_++];
        line = std::string_view(batch_.buf->data.get() + r.start, r.size);
        chars = r.chars;
        tag = r.tag;
        at = r.at;
        return true;
    }
    TLineTagger Tagger() const { return tagger_; }
    // The run's cancel flag given at the start, or nullptr: what the lines go to may look at it
    // too (the quote test).
    const std::atomic<bool>* Cancel() const { return cancel_; }
    // Called on the caller's thread each time it takes the next batch of lines (a block or
    // less), and once after the last, with the bytes of the file read so far; what the hook
    // throws comes out of Next. A run's progress and its cancellation ride on this.
    using TBatchHook = std::function<void(uint64_t bytesRead)>;
    void OnBatch(TBatchHook hook) { hook_ = std::move(hook); }
    // How the log was read: whole once Next has returned false, the line of the first 〓 of each
    // kind counted as the lines are cut.
    TLogReading Reading() const;
    // Reads the rest of the file without looking at it, so that a failing read still shows.
    void Drain();
    // The bytes the buffers hold room for: a block and the longest line so far, as far as it is
    // kept, and a little, for each buffer in use.
    size_t BufferSize() const;
    bool Threaded() const { return threaded_; }
    // The path given, or the name that stands for the descriptor given.
    const std::string& Path() const { return path_; }

private:
    struct TBuf {
        std::unique_ptr<char[]> data;
        size_t cap = 0;
    };
    struct TLineRef {
        // Left unset when made in bulk (the cutter writes every field at once).
        TLineRef() {}
        TLineRef(size_t start, size_t size, int64_t chars, uint64_t at, uint8_t tag)
            : start(start), size(size), chars(chars), at(at), tag(tag) {}
        size_t start, size;
        int64_t chars;
        uint64_t at;  // where the line begins in the log
        uint8_t tag;
    };
    struct TBatch {
        TBuf* buf = nullptr;
        std::vector<TLineRef> lines;
        bool end = false;            // no batch follows
        std::exception_ptr failure;  // raised after the lines
        uint64_t read = 0;           // the file's bytes read when the batch was cut
    };
    struct TShared;

    void Open(size_t blockSize, TScanKind kind, TThreads threads, TLineTagger tagger,
              size_t lineKeep, TInputEncoding encoding);
    void CheckCancel() const;
    void Add(TBatch& b, size_t start, size_t size, int64_t chars);
    // Counts a line whose end lies at lineEnd among the bytes of the source (the end of the
    // log: kNowhere), placing the first 〓 of each kind that lies before it.
    void PlaceMarks(uint64_t lineEnd) {
        ++lines_;
        if (lineEnd > nextMark_) PlaceMarksIn(lineEnd);
    }
    void PlaceMarksIn(uint64_t lineEnd);
    void NextMark();
    bool NextBatch();
    // The cutter: fills batch with the next lines; false when there are none left.
    bool Cut(TBatch& batch);
    void ReadMore();
    bool ScanMore();
    TBuf* FreshBuffer(size_t need);
    void Produce();

    int fd_ = -1;
    bool ownFd_ = false;
    std::string path_;
    size_t block_ = kBlockSize;
    size_t lineKeep_ = kLineKeep;
    TScanKind kind_ = TScanKind::Bytes;
    TLineTagger tagger_ = nullptr;
    const std::atomic<bool>* cancel_ = nullptr;
    // Set as the stream ends: a reader thread waiting for input gives up.
    std::atomic<bool> closing_{false};
    std::unique_ptr<TLogSource> source_;  // used by the cutter alone
    // The cutter's state: its buffer, the bytes held, where the next line begins, how far the
    // bytes are scanned, and the line ends found and not yet cut, as offsets from stretch_.
    std::vector<std::unique_ptr<TBuf>> bufs_;
    TBuf* cur_ = nullptr;
    size_t len_ = 0, begin_ = 0, scanned_ = 0;
    bool eof_ = false;
    TScanState state_;
    uint64_t countAtBegin_ = 0;
    // The source's bytes before cur_'s first byte, as far as the bytes not yet scanned go (the
    // head of a long line kept before them may have lost bytes between); the lines cut so far;
    // the first 〓 not yet placed in a line, and the lines of the first 〓 of each kind.
    uint64_t base_ = 0;
    // Where the line begun at begin_ stands in the log.
    uint64_t lineAt_ = 0;
    int64_t lines_ = 0;
    uint64_t nextMark_ = TLogSource::kNowhere;
    int64_t noFormLine_ = 0, invalidLine_ = 0;
    std::vector<uint32_t> ends_;
    std::vector<uint64_t> counts_;
    size_t stretch_ = 0, found_ = 0, taken_ = 0;
    uint64_t readTotal_ = 0;
    // The caller's side.
    TBatch batch_;
    size_t at_ = 0;
    bool done_ = false;
    bool threaded_ = false;
    std::unique_ptr<TShared> shared_;
    TBatchHook hook_;
};

class TTextLines {
public:
    // The lines of the file in order; each view lives as long as this object.
    class Cursor {
    public:
        explicit Cursor(std::string_view bytes)
            : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
        // The next line without its line end; false after the last one.
        bool Next(std::string_view& line);

    private:
        const char* p_;
        const char* end_;
    };

    std::string_view Bytes() const { return {data_.get(), size_}; }
    Cursor Lines() const { return Cursor(Bytes()); }
    size_t Count() const;
    std::vector<std::string_view> ToVector() const;
    void Clear();

private:
    friend void LoadTextLines(const std::string& path, TTextLines& lines);
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

// Empties lines, then reads the file at path into it. Raises EFOpenError "ﾌｧｲﾙ %s は開けません"
// when the file cannot be opened or is a folder, and EReadError "ﾌｧｲﾙ %s を読み込めません" when a
// read fails after the open (lines is then empty: a truncated log is never tallied).
void LoadTextLines(const std::string& path, TTextLines& lines);

}  // namespace engine
