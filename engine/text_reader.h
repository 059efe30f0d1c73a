// The log reader. TLogStream hands out a file's lines one by one, read in blocks, with each
// line's CountChars found in the same pass; the tally reads every log so. LoadTextLines reads one
// log file whole into one buffer, with its lines as views into it.
//
// Line ends: CR LF is one line end, a lone CR one, a lone LF one (so LF CR is two). A file that
// ends with a line end has no empty last line; an empty file has no lines. Every other byte stays
// in its line unchanged, NUL included: the engine treats NUL as an ordinary byte (a counter skips
// it like any control byte; the quote matcher sees the line only up to it). Because the file is
// cut as one piece, a CR LF pair is one line end wherever the file's 32768-byte blocks fall.
//
// Memory: TLogStream holds one block and the longest line, whatever the file's size.
// LoadTextLines holds the file's size plus a few bytes; no string per line. Lines are cut on
// demand by a cursor, and a line list is built only when a caller asks for one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_scan.h"

namespace engine {

// The lines of one log, streamed: a line end that a block boundary splits (CR at the end of one
// block, LF at the start of the next) is still one line end, and a line longer than a block
// arrives whole. Raises EFOpenError "ﾌｧｲﾙ %s は開けません" when the file cannot be opened or is a
// folder, and EReadError "ﾌｧｲﾙ %s を読み込めません" when a read fails after the open.
class TLogStream {
public:
    static constexpr size_t kBlockSize = size_t{1} << 20;

    explicit TLogStream(const std::string& path, size_t blockSize = kBlockSize,
                        TScanKind kind = BestScanKind());
    // An open descriptor (standard input), left open at the end; name stands for it in messages.
    TLogStream(int fd, const std::string& name, size_t blockSize = kBlockSize,
               TScanKind kind = BestScanKind());
    ~TLogStream();
    TLogStream(const TLogStream&) = delete;
    TLogStream& operator=(const TLogStream&) = delete;

    // The next line without its line end, valid until the next call, and its CountChars; false
    // after the last line.
    bool Next(std::string_view& line, int64_t& chars);
    // Reads the rest of the file without looking at it, so that a failing read still shows.
    void Drain();
    // The bytes the buffer holds room for: a block and the longest line so far, and a little.
    size_t BufferSize() const { return cap_; }

private:
    void Init(size_t blockSize);
    bool ReadMore();
    bool ScanMore();

    int fd_ = -1;
    bool ownFd_ = false;
    std::string path_;
    size_t block_ = kBlockSize;
    TScanKind kind_;
    std::unique_ptr<unsigned char[]> buf_;
    size_t cap_ = 0;
    size_t len_ = 0;      // bytes held in buf_
    size_t begin_ = 0;    // where the next line begins
    size_t scanned_ = 0;  // bytes before this are scanned
    bool eof_ = false;
    TScanState state_;
    uint64_t countAtBegin_ = 0;  // the running count where the next line begins
    // Line ends found and not yet handed out, as offsets from stretch_.
    std::vector<uint32_t> ends_;
    std::vector<uint64_t> counts_;
    size_t stretch_ = 0;
    size_t found_ = 0;
    size_t taken_ = 0;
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
