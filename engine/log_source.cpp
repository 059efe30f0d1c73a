// A log's bytes as CP932: recognised, passed through or converted.
#include "engine/log_source.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/errors.h"
#include "engine/texts.h"
#include "sjis/convert.h"

namespace engine {
namespace {

// Converted text is handed over from a buffer of this size (or of a block, when that is larger).
constexpr size_t kOutChunk = size_t{256} << 10;
// glibc's EUC-JP with Microsoft's extensions (NEC row 13, the IBM extensions in JIS X 0212's
// rows, the user-defined area): every CP932 character has its code there.
constexpr const char* kEucJp = "EUC-JP-MS";

// 0x80 in each byte of w that equals c, 0 elsewhere.
uint64_t BytesEqual(uint64_t w, unsigned char c) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t x = w ^ (0x0101010101010101ULL * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace

struct TLogSource::TIconv {
    iconv_t cd;
    TIconv(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw EVelkError(std::string("iconv: ") + from + " -> " + to + " is not available");
    }
    ~TIconv() { iconv_close(cd); }
};

TLogSource::TLogSource(int fd, const std::string& name, TInputEncoding encoding, size_t blockSize)
    : fd_(fd), name_(name), block_(std::max<size_t>(blockSize, 1)) {
    switch (encoding) {
        case TInputEncoding::Cp932:
            Decide(TLogEncoding::Cp932, true);
            break;
        case TInputEncoding::Utf8:
            Decide(TLogEncoding::Utf8, true);
            break;
        case TInputEncoding::EucJp:
            Decide(TLogEncoding::EucJp, true);
            break;
        case TInputEncoding::Auto:
            mode_ = TMode::Undecided;
            break;
    }
}

TLogSource::~TLogSource() = default;

void TLogSource::Decide(TLogEncoding encoding, bool given) {
    reading_.Encoding = encoding;
    reading_.Given = given;
    if (encoding == TLogEncoding::Cp932) {
        mode_ = TMode::Raw;
        return;
    }
    mode_ = TMode::Convert;
    iconv_ = std::make_unique<TIconv>("CP932", encoding == TLogEncoding::Utf8 ? "UTF-8" : kEucJp);
    const size_t cap = std::max(block_, kOutChunk);
    if (!out_ || outCap_ < cap) {
        out_.reset(new char[cap]);
        outCap_ = cap;
    }
}

bool TLogSource::ReadInput() {
    if (eof_) return false;
    const size_t held = inEnd_ - inAt_;
    if (inAt_ > 0) {
        std::memmove(in_.get(), in_.get() + inAt_, held);
        inAt_ = 0;
        inEnd_ = held;
    }
    if (inCap_ < held + block_) {
        const size_t cap = std::max(held + block_, inCap_ * 2);
        std::unique_ptr<char[]> grown(new char[cap]);
        if (held > 0) std::memcpy(grown.get(), in_.get(), held);
        in_ = std::move(grown);
        inCap_ = cap;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, in_.get() + inEnd_, block_);
        if (n > 0) {
            inEnd_ += static_cast<size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) throw EReadError(text::FileCannotRead(), name_);
    }
}

size_t TLogSource::Read(char* dst, size_t room) {
    if (room == 0) return 0;
    if (atStart_ && (mode_ == TMode::Undecided || reading_.Encoding == TLogEncoding::Utf8)) {
        atStart_ = false;
        // Enough of the start to see a byte order mark, however the reads fall.
        while (inEnd_ - inAt_ < kUtf8Bom.size() &&
               kUtf8Bom.starts_with(std::string_view(in_.get() + inAt_, inEnd_ - inAt_)) &&
               ReadInput()) {
        }
        if (std::string_view(in_.get() + inAt_, inEnd_ - inAt_).starts_with(kUtf8Bom)) {
            inAt_ += kUtf8Bom.size();
            reading_.Bom = true;
            if (mode_ == TMode::Undecided) Decide(TLogEncoding::Utf8, false);
        }
    }
    switch (mode_) {
        case TMode::Raw:
            return ReadRaw(dst, room);
        case TMode::Undecided:
            return ReadUndecided(dst, room);
        case TMode::Convert:
            break;
    }
    size_t n = 0;
    while (n < room) {
        if (outAt_ == outEnd_ && !Convert()) break;
        const size_t k = std::min(room - n, outEnd_ - outAt_);
        std::memcpy(dst + n, out_.get() + outAt_, k);
        outAt_ += k;
        n += k;
    }
    return n;
}

size_t TLogSource::Pass(char* dst, size_t room, size_t end) {
    const size_t n = std::min(room, end - inAt_);
    std::memcpy(dst, in_.get() + inAt_, n);
    CountLines(inAt_, inAt_ + n);
    inAt_ += n;
    return n;
}

size_t TLogSource::ReadRaw(char* dst, size_t room) {
    if (inAt_ < inEnd_) return Pass(dst, room, inEnd_);
    if (in_) {
        // What recognition read ahead is handed over; from here on the reader's buffer is read
        // into directly.
        in_.reset();
        inCap_ = inAt_ = inEnd_ = 0;
    }
    if (eof_) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, dst, room);
        if (n >= 0) {
            eof_ = n == 0;
            return static_cast<size_t>(n);
        }
        if (errno != EINTR) throw EReadError(text::FileCannotRead(), name_);
    }
}

size_t TLogSource::ReadUndecided(char* dst, size_t room) {
    if (inAt_ == inEnd_ && !ReadInput()) {
        // Nothing but bytes up to 0x7F: as CP932, as ever.
        Decide(TLogEncoding::Cp932, false);
        return 0;
    }
    const char* held = in_.get() + inAt_;
    const char* high = std::find_if(held, static_cast<const char*>(in_.get() + inEnd_),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const size_t at = static_cast<size_t>(high - in_.get());
    if (at > inAt_) return Pass(dst, room, at);
    while (inEnd_ - inAt_ < kRecognitionWindow && ReadInput()) {
    }
    const size_t size = std::min(inEnd_ - inAt_, kRecognitionWindow);
    Decide(RecogniseLogEncoding(std::string_view(in_.get() + inAt_, size),
                                eof_ && inAt_ + size == inEnd_),
           false);
    return Read(dst, room);
}

void TLogSource::CountLines(size_t from, size_t to) {
    if (mode_ == TMode::Raw || (reading_.FirstNoFormLine > 0 && reading_.FirstInvalidLine > 0))
        return;
    const char* p = in_.get() + from;
    size_t n = to - from;
    int64_t ends = 0;
    bool cr = afterCR_;
    // A line end is a CR, or an LF not right after a CR. Eight bytes at a time: the CR mask moved
    // up one byte marks the LFs that follow a CR.
    if constexpr (std::endian::native == std::endian::little) {
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            const uint64_t crs = BytesEqual(w, '\r'), lfs = BytesEqual(w, '\n');
            const uint64_t afterCrs = (crs << 8) | (cr ? 0x80 : 0);
            ends += std::popcount(crs) + std::popcount(lfs & ~afterCrs);
            cr = (crs >> 63) != 0;
        }
    }
    for (; n > 0; ++p, --n) {
        ends += *p == '\r' || (*p == '\n' && !cr);
        cr = *p == '\r';
    }
    afterCR_ = cr;
    lines_ += ends;
}

void TLogSource::Mark(size_t len, bool invalid) {
    const int64_t line = lines_ + 1;
    if (invalid) {
        if (reading_.InvalidSequences++ == 0) reading_.FirstInvalidLine = line;
    } else {
        if (reading_.NoFormChars++ == 0) reading_.FirstNoFormLine = line;
    }
    // The marked bytes hold no line end: CR and LF are always characters of their own.
    inAt_ += len;
    std::memcpy(out_.get() + outEnd_, kGetaMark.data(), kGetaMark.size());
    outEnd_ += kGetaMark.size();
}

bool TLogSource::EucHasCharacter(std::string_view sequence) {
    if (!probe_) probe_ = std::make_unique<TIconv>("UTF-8", kEucJp);
    char buf[16];
    char* src = const_cast<char*>(sequence.data());
    size_t srcLeft = sequence.size();
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    return iconv(probe_->cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) &&
           srcLeft == 0;
}

bool TLogSource::Convert() {
    outAt_ = outEnd_ = 0;
    const bool utf8 = reading_.Encoding == TLogEncoding::Utf8;
    for (;;) {
        if (outCap_ - outEnd_ < 8) break;
        if (inAt_ == inEnd_ && !ReadInput()) break;
        char* src = in_.get() + inAt_;
        size_t srcLeft = inEnd_ - inAt_;
        char* dst = out_.get() + outEnd_;
        size_t dstLeft = outCap_ - outEnd_;
        const size_t r = iconv(iconv_->cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = r == static_cast<size_t>(-1) ? errno : 0;
        const size_t consumed = static_cast<size_t>(src - (in_.get() + inAt_));
        CountLines(inAt_, inAt_ + consumed);
        inAt_ += consumed;
        outEnd_ = static_cast<size_t>(dst - out_.get());
        if (error == 0) continue;
        if (error == E2BIG) break;
        const std::string_view held(in_.get() + inAt_, inEnd_ - inAt_);
        if (error == EINVAL && !eof_) {
            // A sequence that goes on in the next read.
            ReadInput();
            continue;
        }
        if (outCap_ - outEnd_ < kGetaMark.size()) break;
        // A sequence cut by the end of the log, a character without a CP932 form, or an
        // invalid sequence.
        if (utf8) {
            char32_t cp;
            const size_t len = sjis::DecodeUtf8(held, 0, cp);
            if (len > 0)
                Mark(len, false);
            else
                Mark(Utf8InvalidLength(held, 0), true);
        } else {
            size_t prefix = 1;
            const size_t len = EucSequenceLength(held, 0, &prefix);
            if (len > 0) {
                // The shape of a character: one of EUC-JP that CP932 lacks, or none at all.
                Mark(len, !EucHasCharacter(held.substr(0, len)));
            } else {
                Mark(prefix, true);
            }
        }
    }
    return outEnd_ > 0;
}

}  // namespace engine
