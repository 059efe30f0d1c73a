// Posts read back from their logs.
#include "engine/post_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/line_scan.h"
#include "engine/text_reader.h"
#include "engine/texts.h"

namespace engine {
namespace {

constexpr size_t kBuffer = size_t{64} << 10;

int32_t DigitsValue(std::string_view digits) {
    int32_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// Forward jumps in a converted log shorter than this are converted through rather than entered
// from a mark.
constexpr uint64_t kConvertThrough = uint64_t{1} << 20;

// pread of up to n bytes at at; 0 at the end of the file.
size_t ReadAt(int fd, char* buf, size_t n, uint64_t at, const std::string& path) {
    for (;;) {
        const ssize_t r = ::pread(fd, buf, n, static_cast<off_t>(at));
        if (r >= 0) return static_cast<size_t>(r);
        if (errno != EINTR) throw EReadError(text::FileCannotRead(), path);
    }
}

}  // namespace

TLineMarks MarkLines(const std::string& path, uint64_t every, const std::atomic<bool>* cancel) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw EFOpenError(text::FileCannotOpen(), path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EReadError(text::FileCannotRead(), path);
    }
    // Stretches of kPiece bytes (a multiple of 64) with the byte after each in hand, as the
    // scanner wants them; its character counts are not used.
    constexpr size_t kPiece = size_t{64} << 10;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[kPiece + 1]);
    std::unique_ptr<uint32_t[]> ends(new uint32_t[kPiece]);
    std::unique_ptr<uint64_t[]> counts(new uint64_t[kPiece]);
    const TScanKind kind = BestScanKind();
    TScanState state;
    TLineMarks marks;
    uint64_t at = 0, next = every;
    int64_t line = 1;  // the line that begins after the last end found
    try {
        size_t have = ReadAt(fd, reinterpret_cast<char*>(buf.get()), kPiece + 1, 0, path);
        while (have > 0) {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) throw ERunCancelled();
            const bool last = have <= kPiece;
            const size_t n = last ? have : kPiece;
            const size_t found =
                ScanLineEnds(kind, buf.get(), n, last, state, ends.get(), counts.get());
            for (size_t i = 0; i < found; ++i) {
                // The next line begins after the CR, or after the LF that follows it.
                const size_t e = ends[i];
                size_t start = e + 1;
                if (buf[e] == '\r' && e + 1 < have && buf[e + 1] == '\n') ++start;
                ++line;
                if (at + start >= next && at + start < static_cast<uint64_t>(st.st_size)) {
                    marks.push_back({line, at + start});
                    while (next <= at + start) next += every;
                }
            }
            if (last) break;
            at += n;
            buf[0] = buf[n];
            have = 1 + ReadAt(fd, reinterpret_cast<char*>(buf.get()) + 1, kPiece, at + 1, path);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return marks;
}

TPostReader::TPostReader(const std::string& path, TInputEncoding encoding)
    : path_(path), asked_(encoding), buf_(new char[kBuffer]) {
    // Without waiting for a writer: a FIFO is refused below.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (fd_ >= 0) ::close(fd_);
        throw EFOpenError(text::FileCannotOpen(), path);
    }
    // Only a file can be read again: a FIFO or a device would hand the run's bytes to this
    // reader instead.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw EReadError(text::FileCannotRead(), path);
    }
}

TPostReader::~TPostReader() {
    source_.reset();
    ::close(fd_);
}

void TPostReader::Changed() const {
    throw ELogChanged(text::LogChanged(), path_);
}

// As the run recognised the log: the run's own reading of its first bytes, made again. Once the
// source hands over a byte above 0x7F, or ends, it has decided.
void TPostReader::Decide() {
    decided_ = true;
    TLogEncoding encoding = TLogEncoding::Cp932;
    switch (asked_) {
        case TInputEncoding::Cp932:
            break;
        case TInputEncoding::Utf8:
            encoding = TLogEncoding::Utf8;
            break;
        case TInputEncoding::EucJp:
            encoding = TLogEncoding::EucJp;
            break;
        case TInputEncoding::Auto: {
            if (::lseek(fd_, 0, SEEK_SET) != 0) throw EReadError(text::FileCannotRead(), path_);
            TLogSource probe(fd_, path_, TInputEncoding::Auto, kBuffer);
            for (;;) {
                const size_t n = probe.Read(buf_.get(), kBuffer);
                if (n == 0 || std::any_of(buf_.get(), buf_.get() + n, [](char c) {
                        return static_cast<unsigned char>(c) >= 0x80;
                    }))
                    break;
            }
            encoding = probe.Reading().Encoding;
            break;
        }
    }
    raw_ = encoding == TLogEncoding::Cp932;
    // From the start, whatever the probe read.
    pos_ = 0;
    at_ = end_ = 0;
    eof_ = false;
    source_.reset();
    converted_ = encoding;
    if (!raw_) {
        if (::lseek(fd_, 0, SEEK_SET) != 0) throw EReadError(text::FileCannotRead(), path_);
        StartConverting();
    }
}

// A converter from where the log's descriptor stands.
void TPostReader::StartConverting() {
    source_ = std::make_unique<TLogSource>(
        fd_, path_, converted_ == TLogEncoding::Utf8 ? TInputEncoding::Utf8 : TInputEncoding::EucJp,
        kBuffer);
}

bool TPostReader::EnterAtLine(int64_t line, uint64_t offset) {
    // The last mark at or before the line; the log's start otherwise.
    const auto after =
        std::upper_bound(marks_.begin(), marks_.end(), line,
                         [](int64_t l, const TLineMark& mark) { return l < mark.Line; });
    TLineMark from{1, 0};
    if (after != marks_.begin()) from = *(after - 1);
    // Line ends from there on, as the reader cuts them: CR LF, CR, LF.
    uint64_t at = from.Offset;
    int64_t current = from.Line;
    bool afterCR = false;
    while (current < line) {
        const size_t n = ReadAt(fd_, buf_.get(), kBuffer, at, path_);
        if (n == 0) return false;
        size_t i = 0;
        if (afterCR && buf_[0] == '\n') i = 1;
        afterCR = false;
        for (; i < n && current < line; ++i) {
            const char c = buf_[i];
            if (c != '\r' && c != '\n') continue;
            if (c == '\r') {
                if (i + 1 < n) {
                    if (buf_[i + 1] == '\n') ++i;
                } else {
                    afterCR = true;
                }
            }
            ++current;
        }
        at += i;
        if (afterCR && current == line) {
            // The line begins after the CR, or after an LF that follows it.
            char next = 0;
            if (ReadAt(fd_, &next, 1, at, path_) == 1 && next == '\n') ++at;
        }
    }
    // A line beginning with a byte order mark's bytes: a converter started there would leave
    // them out. Such a log is converted through instead.
    if (at > 0) {
        char head[3];
        if (ReadAt(fd_, head, 3, at, path_) == 3 && std::string_view(head, 3) == kUtf8Bom)
            return false;
    }
    if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) != static_cast<off_t>(at))
        throw EReadError(text::FileCannotRead(), path_);
    StartConverting();
    pos_ = offset;
    at_ = end_ = 0;
    eof_ = false;
    return true;
}

bool TPostReader::Fill() {
    if (eof_) return false;
    size_t n = 0;
    if (raw_) {
        n = ReadAt(fd_, buf_.get(), kBuffer, pos_, path_);
    } else {
        n = source_->Read(buf_.get(), kBuffer);
    }
    at_ = 0;
    end_ = n;
    pos_ += n;
    eof_ = n == 0;
    return n > 0;
}

void TPostReader::Seek(const TPostPlace& place) {
    if (!decided_) Decide();
    const uint64_t offset = place.Offset;
    const uint64_t bufStart = pos_ - end_;
    if (offset >= bufStart && offset <= pos_) {
        at_ = static_cast<size_t>(offset - bufStart);
        return;
    }
    if (raw_) {
        pos_ = offset;
        at_ = end_ = 0;
        eof_ = false;
        return;
    }
    if (!marks_.empty() && (offset < bufStart || offset - pos_ > kConvertThrough) &&
        EnterAtLine(place.Line, offset))
        return;
    if (offset < bufStart) {
        // Converted text is reached only from the start.
        if (::lseek(fd_, 0, SEEK_SET) != 0) throw EReadError(text::FileCannotRead(), path_);
        StartConverting();
        pos_ = 0;
        at_ = end_ = 0;
        eof_ = false;
    }
    while (pos_ < offset) {
        if (!Fill()) return;  // the log ends before: NextLine finds nothing
    }
    at_ = end_ - static_cast<size_t>(pos_ - offset);
}

bool TPostReader::NextLine(bool& cut) {
    line_.clear();
    cut = false;
    lineCut_ = false;
    bool any = false;
    for (;;) {
        if (at_ == end_ && !Fill()) return any;
        any = true;
        const char* from = buf_.get() + at_;
        const char* stop = buf_.get() + end_;
        const char* e = from;
        while (e < stop && *e != '\r' && *e != '\n') ++e;
        const size_t room = kLineKeep - line_.size();
        const size_t take = std::min(static_cast<size_t>(e - from), room);
        line_.append(from, take);
        if (static_cast<size_t>(e - from) > room) {
            if (!lineCut_) {
                lineCut_ = true;
                cutCount_ = TCharCounter();
                cutCount_.Add(line_);
            }
            cut = true;
            cutCount_.Add(std::string_view(from + take, static_cast<size_t>(e - from) - take));
        }
        at_ = static_cast<size_t>(e - buf_.get());
        if (e == stop) continue;
        // A line end: CR LF is one, wherever the buffer ends.
        ++at_;
        if (*e == '\r') {
            if (at_ == end_ && !Fill()) return true;
            if (buf_[at_] == '\n') ++at_;
        }
        return true;
    }
}

int64_t TPostReader::LineChars() const {
    return lineCut_ ? cutCount_.Total() : CountChars(line_);
}

void TPostReader::Read(const TPostPlace& place, int32_t number, std::string_view id,
                       const TLineReceiver& line) {
    ReadLines(place, number, id,
              [&line](std::string_view text, bool cut, int64_t) { line(text, cut); });
}

MesRecord TPostReader::ReadRecord(const TPostPlace& place, int32_t number, std::string_view id,
                                  const TQuoteMatcher* matcher) {
    // As the post builder makes a record of the same lines.
    MesRecord post;
    int seen = 0;  // lines other than room lines
    ReadLines(place, number, id, [&](std::string_view text, bool, int64_t chars) {
        const uint8_t kinds = LineKinds(text);
        if (kinds & kKindRoom) return;
        ++seen;
        if (seen == 1) {
            const HeaderTexts header =
                (kinds & kKindLongHeader) ? ParseLongHeader(text) : ParseShortHeader(text);
            post.Number = DigitsValue(header.Number);
            post.ID.assign(header.ID.substr(0, kIDLimit));
            post.Handle.assign(header.Handle.substr(0, kHandleLimit));
            post.Title.assign(header.Title.substr(0, kTitleLimit));
            const size_t titleAt = static_cast<size_t>(header.Title.data() - text.data());
            post.PureChars = chars - CountChars(text.substr(0, titleAt));
        } else if (seen == 2) {
            const std::string date(text.substr(0, 21));
            post.Posted = LogStampToDateTime(DateLineStamp(date));
            post.RoomNo = DateLineRoom(date);
        } else if (chars > 0) {
            if (matcher != nullptr && matcher->Match(text) > 0)
                post.QuotedChars += chars;
            else
                post.PureChars += chars;
        }
    });
    post.TotalChars = post.PureChars + post.QuotedChars;
    return post;
}

void TPostReader::ReadLines(const TPostPlace& place, int32_t number, std::string_view id,
                            const TCountedLine& line) {
    Seek(place);
    bool cut = false;
    if (!NextLine(cut)) Changed();
    const uint8_t kinds = LineKinds(line_);
    if ((kinds & kKindRoom) || !(kinds & (kKindLongHeader | kKindShortHeader))) Changed();
    const HeaderTexts header =
        (kinds & kKindLongHeader) ? ParseLongHeader(line_) : ParseShortHeader(line_);
    if (DigitsValue(header.Number) != number || (!id.empty() && header.ID != id)) Changed();
    // The lines are handed on only once the post is known to be whole: the header and the lines
    // up to the date line are held (room lines, a few at most).
    struct THeld {
        std::string text;
        bool cut;
        int64_t chars;
    };
    std::vector<THeld> head;
    head.push_back({line_, cut, LineChars()});
    bool dated = false;
    int64_t count = 1;
    for (;;) {
        if (!NextLine(cut)) break;
        const uint8_t k = LineKinds(line_);
        if (!(k & kKindRoom)) {
            if (!dated) {
                if (!(k & kKindDate)) Changed();
                dated = true;
                head.push_back({line_, cut, LineChars()});
                ++count;
                for (const THeld& held : head) line(held.text, held.cut, held.chars);
                head.clear();
                continue;
            }
            if (k & (kKindLongHeader | kKindShortHeader | kKindEndMark)) break;
        }
        if (place.Lines > 0 && count >= place.Lines) Changed();
        ++count;
        if (dated)
            line(line_, cut, LineChars());
        else
            head.push_back({line_, cut, LineChars()});
    }
    if (!dated || (place.Lines > 0 && count != place.Lines)) Changed();
}

}  // namespace engine
