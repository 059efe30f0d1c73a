// A log's bytes as CP932: recognised, passed through or converted.
#include "engine/log_source.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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

// What glibc's iconv makes of each character, asked once per code and kept, so that a log
// converts by a table lookup per character (as Cp932ToUtf8 shows CP932 by its table).
// A CP932 code (a byte, or lead * 256 + trail), or one of these.
constexpr uint16_t kNoCode = 0;         // a character without a CP932 form
constexpr uint16_t kNotAChar = 0xFFFF;  // an EUC-JP code without a character

uint16_t CodeOf(const char* out, size_t n) {
    const auto b = [&](size_t i) {
        return static_cast<uint16_t>(static_cast<unsigned char>(out[i]));
    };
    return n == 1 ? b(0) : static_cast<uint16_t>(b(0) << 8 | b(1));
}

class TIconv {
public:
    TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EVelkError(std::string("iconv: ") + from + " -> " + to + " is not available");
    }
    ~TIconv() { iconv_close(cd_); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    // The whole of in as one character: its output (at most 8 bytes), or false.
    bool One(const char* in, size_t n, char* out, size_t& outSize) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t dstLeft = 8;
        if (iconv(cd_, &src, &n, &dst, &dstLeft) == static_cast<size_t>(-1) || n != 0) return false;
        outSize = static_cast<size_t>(dst - out);
        return outSize > 0;
    }

private:
    iconv_t cd_;
};

// The BMP's characters: every CP932 character lies there.
struct TUtf8Table {
    std::vector<uint16_t> code = std::vector<uint16_t>(0x10000, kNoCode);
    TUtf8Table() {
        TIconv toCp932("CP932", "UTF-8");
        for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            char in[3], out[8];
            size_t n = 0;
            if (cp < 0x800) {
                in[n++] = static_cast<char>(0xC0 | (cp >> 6));
            } else {
                in[n++] = static_cast<char>(0xE0 | (cp >> 12));
                in[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            }
            in[n++] = static_cast<char>(0x80 | (cp & 0x3F));
            size_t outSize = 0;
            if (toCp932.One(in, n, out, outSize) && outSize <= 2) code[cp] = CodeOf(out, outSize);
        }
    }
};

// The pairs A1-FE A1-FE, and the same after 8F, by (first - A1) * 94 + second - A1.
struct TEucTable {
    std::vector<uint16_t> pair = std::vector<uint16_t>(94 * 94, kNotAChar);
    std::vector<uint16_t> triple = std::vector<uint16_t>(94 * 94, kNotAChar);
    TEucTable() {
        TIconv toCp932("CP932", kEucJp), toUtf8("UTF-8", kEucJp);
        for (int hi = 0; hi < 94; ++hi) {
            for (int lo = 0; lo < 94; ++lo) {
                const char seq[3] = {'\x8F', static_cast<char>(0xA1 + hi),
                                     static_cast<char>(0xA1 + lo)};
                for (const bool three : {false, true}) {
                    const char* in = three ? seq : seq + 1;
                    const size_t n = three ? 3 : 2;
                    char out[8];
                    size_t outSize = 0;
                    uint16_t& cell = (three ? triple : pair)[hi * 94 + lo];
                    if (toCp932.One(in, n, out, outSize) && outSize <= 2)
                        cell = CodeOf(out, outSize);
                    else if (toUtf8.One(in, n, out, outSize))
                        cell = kNoCode;
                }
            }
        }
    }
};

const TUtf8Table& Utf8Table() {
    static const TUtf8Table table;
    return table;
}

const TEucTable& EucTable() {
    static const TEucTable table;
    return table;
}

// 0x80 in each byte of w that equals c, 0 elsewhere.
uint64_t BytesEqual(uint64_t w, unsigned char c) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t x = w ^ (0x0101010101010101ULL * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace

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
    if (encoding == TLogEncoding::Utf8) {
        utf8Table_ = Utf8Table().code.data();
    } else {
        eucPairs_ = EucTable().pair.data();
        eucTriples_ = EucTable().triple.data();
    }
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

// Converts from inAt_ into out_ while it can; stops at the end of the held input, with out_
// nearly full, at a sequence that the held input cuts (kCut), or at one to mark (kMark, with
// mark_ set).
TLogSource::TStop TLogSource::RunUtf8() {
    const auto* const in = reinterpret_cast<const unsigned char*>(in_.get());
    const uint16_t* const table = utf8Table_;
    size_t i = inAt_;
    const size_t end = inEnd_;
    char* const out = out_.get();
    size_t o = outEnd_;
    const size_t outLimit = outCap_ - 8;
    TStop stop = TStop::kInput;
    while (i < end) {
        if (o > outLimit) {
            stop = TStop::kOut;
            break;
        }
        const unsigned char c = in[i];
        if (c < 0x80) {
            // ASCII runs eight bytes at a time.
            if (end - i >= 8) {
                uint64_t w;
                std::memcpy(&w, in + i, 8);
                if ((w & 0x8080808080808080ULL) == 0) {
                    std::memcpy(out + o, &w, 8);
                    i += 8;
                    o += 8;
                    continue;
                }
            }
            out[o++] = static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t len = 0;
        if (c >= 0xC2 && c <= 0xDF && end - i >= 2 && (in[i + 1] & 0xC0) == 0x80) {
            cp = static_cast<char32_t>((c & 0x1F) << 6 | (in[i + 1] & 0x3F));
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF && end - i >= 3 && (in[i + 1] & 0xC0) == 0x80 &&
                   (in[i + 2] & 0xC0) == 0x80) {
            cp = static_cast<char32_t>((c & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 |
                                       (in[i + 2] & 0x3F));
            len = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
        }
        if (len == 0) {
            // Four bytes (no CP932 character lies beyond the BMP), invalid, or cut short.
            const std::string_view held(reinterpret_cast<const char*>(in + i), end - i);
            char32_t any;
            if (const size_t n = sjis::DecodeUtf8(held, 0, any); n > 0) {
                mark_ = {n, false};
            } else {
                const size_t bad = Utf8InvalidLength(held, 0);
                if (i + bad == end && !eof_) {
                    stop = TStop::kCut;
                    break;
                }
                mark_ = {bad, true};
            }
            stop = TStop::kMark;
            break;
        }
        const uint16_t code = table[cp];
        if (code == kNoCode) {
            mark_ = {len, false};
            stop = TStop::kMark;
            break;
        }
        if (code >= 0x100) out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code & 0xFF);
        i += len;
    }
    inAt_ = i;
    outEnd_ = o;
    return stop;
}

TLogSource::TStop TLogSource::RunEuc() {
    const auto* const in = reinterpret_cast<const unsigned char*>(in_.get());
    size_t i = inAt_;
    const size_t end = inEnd_;
    char* const out = out_.get();
    size_t o = outEnd_;
    const size_t outLimit = outCap_ - 8;
    TStop stop = TStop::kInput;
    while (i < end) {
        if (o > outLimit) {
            stop = TStop::kOut;
            break;
        }
        const unsigned char c = in[i];
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
            ++i;
            continue;
        }
        const std::string_view held(reinterpret_cast<const char*>(in + i), end - i);
        size_t prefix = 1;
        const size_t len = EucSequenceLength(held, 0, &prefix);
        if (len == 0) {
            if (i + prefix == end && !eof_ && (c == 0x8E || c == 0x8F || c >= 0xA1) && c != 0xFF) {
                stop = TStop::kCut;
                break;
            }
            mark_ = {prefix, true};
            stop = TStop::kMark;
            break;
        }
        uint16_t code;
        if (len == 2 && c == 0x8E) {
            code = in[i + 1];  // half-width kana: the same byte in CP932
        } else {
            const size_t cell =
                static_cast<size_t>(in[i + len - 2] - 0xA1) * 94 + (in[i + len - 1] - 0xA1);
            code = (len == 3 ? eucTriples_ : eucPairs_)[cell];
        }
        if (code == kNoCode || code == kNotAChar) {
            mark_ = {len, code == kNotAChar};
            stop = TStop::kMark;
            break;
        }
        if (code >= 0x100) out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code & 0xFF);
        i += len;
    }
    inAt_ = i;
    outEnd_ = o;
    return stop;
}

bool TLogSource::Convert() {
    outAt_ = outEnd_ = 0;
    const bool utf8 = reading_.Encoding == TLogEncoding::Utf8;
    for (;;) {
        if (inAt_ == inEnd_ && !ReadInput()) break;
        const size_t from = inAt_;
        const TStop stop = utf8 ? RunUtf8() : RunEuc();
        CountLines(from, inAt_);
        if (stop == TStop::kOut) break;
        if (stop == TStop::kCut) {
            // A sequence that goes on in the next read.
            ReadInput();
        } else if (stop == TStop::kMark) {
            Mark(mark_.len, mark_.invalid);
        }
    }
    return outEnd_ > 0;
}

}  // namespace engine
