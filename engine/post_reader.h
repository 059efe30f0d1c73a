// TPostReader: a post's text read back from its log, where a run found it.
//
// A run keeps where a post stands (TPostPlace, or an entry of the post index), never its text;
// what is shown of it is read again from the log: the header, the date line, the body lines and
// the room lines among them, up to the next header, the end mark or the end of the file, as the
// post builder ends a post. A Shift-JIS log is read from the post's offset; a log kept in UTF-8
// or EUC-JP is converted again from its start (forward from the last post read, when that lies
// before), since an offset counts the converted bytes, or, given the log's line marks
// (MarkLines), from the start of the post's line found from the mark before it: line ends are the
// same bytes stored and converted (CR and LF are never part of a sequence, valid or not), and at
// the start of a line the conversion starts afresh, so both ways give the same bytes.
//
// The reader opens the log once and keeps it open: a log replaced under its name meanwhile is
// not followed. What is read back is checked: the first line must be a header of the post's
// number (and ID, when given) followed by a date line, and the post must have as many lines as
// the run found, when told; otherwise ELogChanged "ﾌｧｲﾙ %s は読み込んだ後に変更されています",
// and never another post's text.
//
// Memory: a buffer of 64 KiB and at most kLineKeep bytes of a line, however long the line; a
// longer line is handed on cut, and says so.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_kinds.h"
#include "engine/log_encoding.h"
#include "engine/log_source.h"
#include "engine/post_records.h"
#include "engine/quote_matcher.h"

namespace engine {

// A line of a log and where it begins among the log's bytes as stored.
struct TLineMark {
    int64_t Line = 0;  // 1-based, as the reader cuts lines
    uint64_t Offset = 0;
    bool operator==(const TLineMark&) const = default;
};
using TLineMarks = std::vector<TLineMark>;

// Reads the log at path as stored (not converted) and marks the first line that begins at or
// after every `every` bytes. Memory: a buffer, and 16 bytes a mark (50 KB for 3 GB). Raises as
// the reader does, and ERunCancelled once cancel is set (looked at once per buffer).
TLineMarks MarkLines(const std::string& path, uint64_t every = uint64_t{1} << 20,
                     const std::atomic<bool>* cancel = nullptr);

class TPostReader {
public:
    // One line of a post as kept: its first kLineKeep bytes; cut when the line was longer.
    using TLineReceiver = std::function<void(std::string_view line, bool cut)>;

    // Opens the log at path: EFOpenError "ﾌｧｲﾙ %s は開けません" when it cannot be opened or is a
    // folder, EReadError "ﾌｧｲﾙ %s を読み込めません" when it is no regular file (a FIFO, a device:
    // not to be read twice). encoding: as the run was asked to read it (Auto is recognised
    // again, as the run recognised it).
    TPostReader(const std::string& path, TInputEncoding encoding);
    ~TPostReader();
    TPostReader(const TPostReader&) = delete;
    TPostReader& operator=(const TPostReader&) = delete;

    // Hands the lines of the post at place (Lines 0: as many as it has) to line, in order.
    // number and id (empty: not checked) are the header's. Raises ELogChanged as above, and
    // EReadError "ﾌｧｲﾙ %s を読み込めません" when a read fails.
    void Read(const TPostPlace& place, int32_t number, std::string_view id,
              const TLineReceiver& line);
    // The post at place read back as the run read it: its header's fields, date and room, and
    // its characters counted by the run's rules, the body lines that matcher matches apart as
    // quoted (none without one). Raises as Read does.
    MesRecord ReadRecord(const TPostPlace& place, int32_t number, std::string_view id,
                         const TQuoteMatcher* matcher);

    // The marks of this log (MarkLines, made of the same log): a converted log is then entered
    // at the post's line rather than converted from its start.
    void SetLineMarks(TLineMarks marks) { marks_ = std::move(marks); }

private:
    // Each line as kept, whether it was cut, and the CountChars of the whole line.
    using TCountedLine = std::function<void(std::string_view line, bool cut, int64_t chars)>;
    void ReadLines(const TPostPlace& place, int32_t number, std::string_view id,
                   const TCountedLine& line);
    // Makes the bytes of the post at place the next to read.
    void Seek(const TPostPlace& place);
    // A converted log entered at the start of line, whose converted bytes begin at offset; false
    // when the marks do not lead there.
    bool EnterAtLine(int64_t line, uint64_t offset);
    void StartConverting();
    // The next bytes into buf_; false at the end of the log.
    bool Fill();
    // The next line into line_ (cut when it was longer than kept); false at the end of the log.
    bool NextLine(bool& cut);
    // The CountChars of the line NextLine cut last, the whole line's.
    int64_t LineChars() const;
    void Decide();
    [[noreturn]] void Changed() const;

    std::string path_;
    int fd_ = -1;
    TInputEncoding asked_;
    bool decided_ = false;
    bool raw_ = true;  // read by offset; else converted from the start through source_
    std::unique_ptr<TLogSource> source_;
    // The bytes read and not yet taken: buf_[at_, end_), end_ standing at pos_ in the log.
    std::unique_ptr<char[]> buf_;
    size_t at_ = 0, end_ = 0;
    uint64_t pos_ = 0;
    bool eof_ = false;
    std::string line_;
    // The count of a line longer than kept, taken as its bytes go by.
    bool lineCut_ = false;
    TCharCounter cutCount_;
    TLogEncoding converted_ = TLogEncoding::Utf8;
    TLineMarks marks_;
};

}  // namespace engine
