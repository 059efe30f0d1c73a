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

#include "engine/errors.h"
#include "engine/line_kinds.h"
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

}  // namespace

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
    if (!raw_) {
        if (::lseek(fd_, 0, SEEK_SET) != 0) throw EReadError(text::FileCannotRead(), path_);
        source_ = std::make_unique<TLogSource>(
            fd_, path_,
            encoding == TLogEncoding::Utf8 ? TInputEncoding::Utf8 : TInputEncoding::EucJp, kBuffer);
    }
}

bool TPostReader::Fill() {
    if (eof_) return false;
    size_t n = 0;
    if (raw_) {
        for (;;) {
            const ssize_t r = ::pread(fd_, buf_.get(), kBuffer, static_cast<off_t>(pos_));
            if (r >= 0) {
                n = static_cast<size_t>(r);
                break;
            }
            if (errno != EINTR) throw EReadError(text::FileCannotRead(), path_);
        }
    } else {
        n = source_->Read(buf_.get(), kBuffer);
    }
    at_ = 0;
    end_ = n;
    pos_ += n;
    eof_ = n == 0;
    return n > 0;
}

void TPostReader::Seek(uint64_t offset) {
    if (!decided_) Decide();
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
    if (offset < bufStart) {
        // Converted text is reached only from the start.
        if (::lseek(fd_, 0, SEEK_SET) != 0) throw EReadError(text::FileCannotRead(), path_);
        source_ = std::make_unique<TLogSource>(fd_, path_,
                                               source_->Reading().Encoding == TLogEncoding::Utf8
                                                   ? TInputEncoding::Utf8
                                                   : TInputEncoding::EucJp,
                                               kBuffer);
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
        if (static_cast<size_t>(e - from) > room) cut = true;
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

void TPostReader::Read(const TPostPlace& place, int32_t number, std::string_view id,
                       const TLineReceiver& line) {
    Seek(place.Offset);
    bool cut = false;
    if (!NextLine(cut)) Changed();
    const uint8_t kinds = LineKinds(line_);
    if ((kinds & kKindRoom) || !(kinds & (kKindLongHeader | kKindShortHeader))) Changed();
    const HeaderTexts header =
        (kinds & kKindLongHeader) ? ParseLongHeader(line_) : ParseShortHeader(line_);
    if (DigitsValue(header.Number) != number || (!id.empty() && header.ID != id)) Changed();
    // The lines are handed on only once the post is known to be whole: the header and the lines
    // up to the date line are held (room lines, a few at most).
    std::vector<std::pair<std::string, bool>> head;
    head.emplace_back(line_, cut);
    bool dated = false;
    int64_t count = 1;
    for (;;) {
        if (!NextLine(cut)) break;
        const uint8_t k = LineKinds(line_);
        if (!(k & kKindRoom)) {
            if (!dated) {
                if (!(k & kKindDate)) Changed();
                dated = true;
                head.emplace_back(line_, cut);
                ++count;
                for (const auto& [text, wasCut] : head) line(text, wasCut);
                head.clear();
                continue;
            }
            if (k & (kKindLongHeader | kKindShortHeader | kKindEndMark)) break;
        }
        if (place.Lines > 0 && count >= place.Lines) Changed();
        ++count;
        if (dated)
            line(line_, cut);
        else
            head.emplace_back(line_, cut);
    }
    if (!dated || (place.Lines > 0 && count != place.Lines)) Changed();
}

}  // namespace engine
