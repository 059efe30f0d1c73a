// TPostReader: a post's text read back from its log, where a run found it.
//
// A run keeps where a post stands (TPostPlace, or an entry of the post index), never its text;
// what is shown of it is read again from the log: the header, the date line, the body lines and
// the room lines among them, up to the next header, the end mark or the end of the file, as the
// post builder ends a post. A Shift-JIS log is read from the post's offset; a log kept in UTF-8
// or EUC-JP is converted again from its start (forward from the last post read, when that lies
// before), since an offset counts the converted bytes.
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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log_encoding.h"
#include "engine/log_source.h"
#include "engine/post_records.h"

namespace engine {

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

private:
    // Makes the bytes from offset the next to read.
    void Seek(uint64_t offset);
    // The next bytes into buf_; false at the end of the log.
    bool Fill();
    // The next line into line_ (cut when it was longer than kept); false at the end of the log.
    bool NextLine(bool& cut);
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
};

}  // namespace engine
