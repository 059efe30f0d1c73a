// A log's bytes as CP932: recognised, passed through or converted.
#include "engine/log_source.h"

#include <iconv.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/convert_steps.h"
#include "engine/errors.h"
#include "engine/texts.h"
#include "sjis/convert.h"

namespace engine {
namespace {

// Converted text goes straight into the reader's buffer when it has this much room, else through
// a buffer of this size.
constexpr size_t kDirect = 4096;
// How far conversion goes one character at a time at most before the steps are tried again.
constexpr size_t kMaxStepsBackOff = 4096;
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
    // The whole of in as one character: its output (at most 8 bytes), or false. The encodings
    // keep no state between characters, so the converter is reset only after a failure: the
    // tables ask tens of thousands of characters, and a reset costs as much as a conversion.
    bool One(const char* in, size_t n, char* out, size_t& outSize) {
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t dstLeft = 8;
        if (iconv(cd_, &src, &n, &dst, &dstLeft) == static_cast<size_t>(-1) || n != 0) {
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        outSize = static_cast<size_t>(dst - out);
        return outSize > 0;
    }

private:
    iconv_t cd_;
};

// Half-width kana: the characters of three UTF-8 bytes that take one CP932 byte.
constexpr bool HalfWidthKana(char32_t cp) {
    return cp - 0xFF61u <= 0xFF9Fu - 0xFF61u;
}

// The three UTF-8 bytes 1110xxxx 10xxxxxx 10xxxxxx in w's lowest bytes (the first lowest) as a
// key of fast3: their payload bits where they lie, fewer steps than the code point.
inline unsigned Key3(uint32_t w) {
    return (w >> 8 & 0x3F3F) | (w & 0x0F) << 14;
}

// The code point of the same three bytes.
inline unsigned Cp3(uint32_t w) {
    return (w & 0x0F) << 12 | (w >> 2 & 0x0FC0) | (w >> 16 & 0x3F);
}

// Of eight bytes in hand (the first in the lowest), how many up to 0x7F lead: those pass into
// CP932 as they are.
inline size_t AsciiBytes(uint64_t w8) {
    const uint64_t high = w8 & 0x8080808080808080ULL;
    return high == 0 ? 8 : static_cast<size_t>(std::countr_zero(high)) / 8;
}

// A code of two bytes as it is written, in memory order, so that one store of 16 bits writes it.
uint16_t InMemoryOrder(uint16_t code) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code & 0xFF)};
    uint16_t v;
    std::memcpy(&v, bytes, 2);
    return v;
}

// The BMP's characters: every CP932 character lies there, and code holds each one's code by
// its code point. fast2 (by the code point of two UTF-8 bytes) and fast3 (by Key3 of three)
// hold the codes (InMemoryOrder) of the characters that take two CP932 bytes, so that where the
// next character goes never waits for the table, and 0 for all else: what has no CP932 form, what
// those bytes would spell overlong or as a surrogate, and the characters of one byte (half-width
// kana, ¥ and ‾), which are looked up in code.
struct TUtf8Table {
    std::vector<uint16_t> code = std::vector<uint16_t>(0x10000, kNoCode);
    std::vector<uint16_t> fast2 = std::vector<uint16_t>(0x800, kNoCode);
    std::vector<uint16_t> fast3 = std::vector<uint16_t>(1 << 18, kNoCode);
    // The same codes for ConvertUtf8Steps, where the processor runs it.
    std::vector<uint16_t> steps;
    TUtf8Table() {
        Fill();
        if (!ConvertStepsAvailable() || std::endian::native != std::endian::little) return;
        steps.assign(kStepTableSize, kStepLeaves);
        for (char32_t cp = 0; cp < 0x80; ++cp) steps[cp] = static_cast<uint16_t>(cp);
        for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (code[cp] == kNoCode) continue;
            steps[cp] = code[cp] < 0x100 ? code[cp] : InMemoryOrder(code[cp]);
        }
    }

    void Fill() {
        // Each code point's UTF-8 bytes: two below U+0800, three from there.
        auto bytesOf = [](char32_t cp, char* in) {
            size_t n = 0;
            if (cp < 0x800) {
                in[n++] = static_cast<char>(0xC0 | (cp >> 6));
            } else {
                in[n++] = static_cast<char>(0xE0 | (cp >> 12));
                in[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            }
            in[n++] = static_cast<char>(0x80 | (cp & 0x3F));
            return n;
        };
        auto set = [&](char32_t cp, const char* out, size_t outSize) {
            code[cp] = CodeOf(out, outSize);
            if (outSize != 2) return;
            if (cp < 0x800) {
                fast2[cp] = InMemoryOrder(code[cp]);
            } else {
                char in[3];
                bytesOf(cp, in);
                const uint32_t w = static_cast<unsigned char>(in[0]) |
                                   static_cast<unsigned char>(in[1]) << 8 |
                                   static_cast<unsigned char>(in[2]) << 16;
                fast3[Key3(w)] = InMemoryOrder(code[cp]);
            }
        };
        // Most code points have no CP932 form, and iconv stops at each: asked one by one, the
        // table would cost a call (and a reset) for each of 63,000. Instead all go through in
        // one run, a line each, with those without a form left out (//IGNORE): each line then
        // holds what iconv makes of its character alone.
        std::string text;
        std::vector<char32_t> cps;
        for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            char in[3];
            text.append(in, bytesOf(cp, in));
            text += '\n';
            cps.push_back(cp);
        }
        std::string converted;
        if (ConvertIgnoring(text, converted)) {
            size_t k = 0, at = 0;
            for (; k < cps.size() && at < converted.size(); ++k) {
                const size_t end = converted.find('\n', at);
                if (end == std::string::npos) break;
                if (end - at >= 1 && end - at <= 2) set(cps[k], converted.data() + at, end - at);
                at = end + 1;
            }
            if (k == cps.size() && at == converted.size()) return;
            std::fill(code.begin(), code.end(), kNoCode);
            std::fill(fast2.begin(), fast2.end(), kNoCode);
            std::fill(fast3.begin(), fast3.end(), kNoCode);
        }
        // The lines did not come out one a character: each asked alone after all.
        TIconv toCp932("CP932", "UTF-8");
        for (const char32_t cp : cps) {
            char in[3], out[8];
            const size_t n = bytesOf(cp, in);
            size_t outSize = 0;
            if (toCp932.One(in, n, out, outSize) && outSize <= 2) set(cp, out, outSize);
        }
    }

    // text (UTF-8) in CP932, what has no form left out; false when iconv stops short.
    static bool ConvertIgnoring(const std::string& text, std::string& out) {
        const iconv_t cd = iconv_open("CP932//IGNORE", "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        out.assign(text.size() + 16, '\0');
        char* src = const_cast<char*>(text.data());
        size_t srcLeft = text.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        // Having left something out, iconv says EILSEQ, possibly before the end of the text.
        while (srcLeft > 0) {
            const size_t before = srcLeft;
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) continue;
            if (errno != EILSEQ || srcLeft == before) break;
        }
        iconv_close(cd);
        out.resize(out.size() - dstLeft);
        return srcLeft == 0;
    }
};

// The pairs A1-FE A1-FE, and the same after 8F, by (first - A1) * 94 + second - A1. pairFast
// holds, by first + second * 256 of any two bytes, the codes (InMemoryOrder) of the pairs that
// become two CP932 bytes, and 0 for every other two bytes: a single test finds a pair to take.
struct TEucTable {
    std::vector<uint16_t> pair = std::vector<uint16_t>(94 * 94, kNotAChar);
    std::vector<uint16_t> pairFast = std::vector<uint16_t>(0x10000, 0);
    std::vector<uint16_t> triple = std::vector<uint16_t>(94 * 94, kNotAChar);
    // The pairs' codes for ConvertEucSteps (half-width kana too), where the processor runs it.
    std::vector<uint16_t> steps;
    TEucTable() {
        Fill();
        if (!ConvertStepsAvailable() || std::endian::native != std::endian::little) return;
        steps.assign(kStepTableSize, kStepLeaves);
        for (int hi = 0; hi < 94; ++hi) {
            for (int lo = 0; lo < 94; ++lo) {
                const uint16_t code = pair[hi * 94 + lo];
                if (code == kNoCode || code == kNotAChar) continue;
                steps[(0xA1 + hi) | (0xA1 + lo) << 8] = code < 0x100 ? code : InMemoryOrder(code);
            }
        }
        for (int kana = 0xA1; kana <= 0xDF; ++kana) steps[0x8E | kana << 8] = kana;
    }

    void Fill() {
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
                    if (toCp932.One(in, n, out, outSize) && outSize <= 2) {
                        cell = CodeOf(out, outSize);
                        if (!three && outSize == 2)
                            pairFast[(0xA1 + hi) | (0xA1 + lo) << 8] = InMemoryOrder(cell);
                    } else if (toUtf8.One(in, n, out, outSize)) {
                        cell = kNoCode;
                    }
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

}  // namespace

TLogSource::TLogSource(int fd, const std::string& name, TInputEncoding encoding, size_t blockSize,
                       bool ahead, TReadStops stops)
    : fd_(fd), stops_(stops), name_(name), block_(std::max<size_t>(blockSize, 1)) {
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    waits_ = !regular;
    // A pipe or a terminal may block for good, and the thread could then never be stopped.
    aheadAllowed_ = ahead && regular;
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

TLogSource::~TLogSource() {
    if (!aheadStarted_) return;
    {
        std::lock_guard<std::mutex> lock(ahead_.mutex);
        ahead_.stop = true;
    }
    ahead_.changed.notify_all();
    ahead_.thread.join();
}

TLogSource::TState TLogSource::Current() const {
    return TState{reading_, firstNoFormAt_, firstInvalidAt_, bytesRead_};
}

size_t TLogSource::Read(char* dst, size_t room) {
    if (aheadStarted_) return ReadAhead(dst, room);
    const size_t n = ReadHere(dst, room);
    shown_ = Current();
    if (aheadAllowed_ && mode_ == TMode::Convert && n > 0) StartAhead();
    return n;
}

void TLogSource::StartAhead() {
    aheadAllowed_ = false;
    try {
        ahead_.thread = std::thread([this] { Ahead(); });
        aheadStarted_ = true;
    } catch (const std::system_error&) {
        // No thread to be had: converted here, as on one core.
    }
}

void TLogSource::Ahead() {
    for (;;) {
        TChunk chunk;
        {
            std::unique_lock<std::mutex> lock(ahead_.mutex);
            ahead_.changed.wait(lock, [&] { return ahead_.stop || ahead_.ready.size() < kAhead; });
            if (ahead_.stop) return;
            if (!ahead_.spare.empty()) {
                chunk.data = std::move(ahead_.spare.back());
                ahead_.spare.pop_back();
            }
        }
        try {
            if (!chunk.data) chunk.data.reset(new char[block_]);
            chunk.len = ReadHere(chunk.data.get(), block_);
        } catch (...) {
            chunk.len = 0;
            chunk.failure = std::current_exception();
        }
        chunk.state = Current();
        const bool last = chunk.len == 0;
        {
            std::lock_guard<std::mutex> lock(ahead_.mutex);
            ahead_.ready.push_back(std::move(chunk));
        }
        ahead_.changed.notify_all();
        if (last) return;
    }
}

size_t TLogSource::ReadAhead(char* dst, size_t room) {
    if (!hasFront_) {
        {
            std::unique_lock<std::mutex> lock(ahead_.mutex);
            ahead_.changed.wait(lock, [&] { return !ahead_.ready.empty(); });
            front_ = std::move(ahead_.ready.front());
            ahead_.ready.pop_front();
        }
        ahead_.changed.notify_all();
        hasFront_ = true;
        at_ = 0;
        shown_ = front_.state;
    }
    // The end, or the failure, stays at the front for every later call.
    if (front_.failure) std::rethrow_exception(front_.failure);
    if (front_.len == 0 || room == 0) return 0;
    const size_t n = std::min(room, front_.len - at_);
    std::memcpy(dst, front_.data.get() + at_, n);
    at_ += n;
    if (at_ == front_.len) {
        hasFront_ = false;
        std::lock_guard<std::mutex> lock(ahead_.mutex);
        ahead_.spare.push_back(std::move(front_.data));
    }
    return n;
}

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
        utf8Fast2_ = Utf8Table().fast2.data();
        utf8Fast3_ = Utf8Table().fast3.data();
        if (!Utf8Table().steps.empty()) utf8Steps_ = Utf8Table().steps.data();
    } else {
        eucPairs_ = EucTable().pair.data();
        eucPairsFast_ = EucTable().pairFast.data();
        eucTriples_ = EucTable().triple.data();
        if (!EucTable().steps.empty()) eucSteps_ = EucTable().steps.data();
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
    const size_t n = ReadFd(in_.get() + inEnd_, block_);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    inEnd_ += n;
    bytesRead_ += n;
    return true;
}

size_t TLogSource::ReadFd(char* dst, size_t n) {
    for (;;) {
        if (waits_) {
            // A FIFO opened without waiting reads as ended until a writer comes, so it is read
            // only once poll says there is something (data, or the writer gone: the end).
            pollfd p{fd_, POLLIN, 0};
            const bool heeds = stops_.cancel != nullptr || stops_.closing != nullptr;
            const int ready = ::poll(&p, 1, heeds ? kWaitSliceMs : -1);
            if ((stops_.cancel != nullptr && stops_.cancel->load(std::memory_order_relaxed)) ||
                (stops_.closing != nullptr && stops_.closing->load(std::memory_order_relaxed)))
                throw ERunCancelled();
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
            // An error of poll itself (none is expected) falls to the read, which tells.
        }
        const ssize_t got = ::read(fd_, dst, n);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno == EINTR) continue;
        // Non-blocking input (a FIFO opened so, or a descriptor handed over so) not there yet.
        if (waits_ && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        throw EReadError(text::FileCannotRead(), name_);
    }
}

size_t TLogSource::ReadHere(char* dst, size_t room) {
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
        // UTF-16 (its byte order mark, FF FE or FE FF, which no CP932 log starts with) is none
        // of the three: read as CP932 it would give no post, and no word of why.
        if (mode_ == TMode::Undecided) {
            const auto utf16Start = [this] {
                const unsigned char first = static_cast<unsigned char>(in_[inAt_]);
                return first == 0xFF || first == 0xFE;
            };
            while (inEnd_ - inAt_ == 1 && utf16Start() && ReadInput()) {
            }
            const std::string_view head(in_.get() + inAt_, inEnd_ - inAt_);
            if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
                throw EReadError(text::LogIsUtf16(), name_);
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
        if (outAt_ < outEnd_) {
            const size_t k = std::min(room - n, outEnd_ - outAt_);
            std::memcpy(dst + n, out_.get() + outAt_, k);
            outAt_ += k;
            n += k;
            continue;
        }
        if (room - n >= kDirect) {
            // Straight into the reader's buffer.
            const size_t k = Convert(dst + n, room - n);
            if (k == 0) break;
            n += k;
            continue;
        }
        // Too little room for a run of characters: through a small buffer of its own.
        if (!out_) out_.reset(new char[kDirect]);
        outAt_ = 0;
        outEnd_ = Convert(out_.get(), kDirect);
        if (outEnd_ == 0) break;
    }
    return n;
}

size_t TLogSource::Pass(char* dst, size_t room, size_t end) {
    const size_t n = std::min(room, end - inAt_);
    std::memcpy(dst, in_.get() + inAt_, n);
    produced_ += n;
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
    const size_t n = ReadFd(dst, room);
    eof_ = n == 0;
    bytesRead_ += n;
    return n;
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
    return ReadHere(dst, room);
}

void TLogSource::Mark(size_t len, bool invalid) {
    const uint64_t at = produced_ + toEnd_;
    if (invalid) {
        if (reading_.InvalidSequences++ == 0) firstInvalidAt_ = at;
    } else {
        if (reading_.NoFormChars++ == 0) firstNoFormAt_ = at;
    }
    inAt_ += len;
    std::memcpy(to_ + toEnd_, kGetaMark.data(), kGetaMark.size());
    toEnd_ += kGetaMark.size();
}

// The steps first; where they refuse, what follows goes one character at a time before they are
// tried again: one step's worth, twice that after each refusal in a row.
void TLogSource::TakeSteps(TStepsFn convert, const uint16_t* table, size_t& i, size_t& o) {
    const auto* const in = reinterpret_cast<const unsigned char*>(in_.get());
    const TConvertSteps done = convert(in + i, inEnd_ - i, to_ + o, toCap_ - o, table);
    i += done.read;
    o += done.written;
    if (done.read > 0) stepsBackOff_ = 64;
    if (inEnd_ - i >= kStepReads && toCap_ - o >= kStepWrites) {
        stepsFrom_ = bytesRead_ - inEnd_ + i + stepsBackOff_;
        stepsBackOff_ = std::min<size_t>(stepsBackOff_ * 2, kMaxStepsBackOff);
    }
}

// Converts from inAt_ into to_ while it can; stops at the end of the held input, with to_
// nearly full, at a sequence that the held input cuts (kCut), or at one to mark (kMark, with
// mark_ set).
TLogSource::TStop TLogSource::RunUtf8() {
    const auto* const in = reinterpret_cast<const unsigned char*>(in_.get());
    const uint16_t* const table = utf8Table_;
    const uint16_t* const fast2 = utf8Fast2_;
    const uint16_t* const fast3 = utf8Fast3_;
    const uint16_t* const steps = useSteps_ ? utf8Steps_ : nullptr;
    size_t i = inAt_;
    const size_t end = inEnd_;
    char* const out = to_;
    size_t o = toEnd_;
    // Where in_[0] lies in the log.
    const uint64_t base = bytesRead_ - inEnd_;
    const size_t outLimit = toCap_ - 8;
    for (;;) {
        // The steps first, where they may run.
        if (steps != nullptr && base + i >= stepsFrom_) TakeSteps(ConvertUtf8Steps, steps, i, o);
        const size_t stepEnd = stepsFrom_ > base + i ? stepsFrom_ - base : SIZE_MAX;
        // The common characters, with room to read and write without a test of either end: no
        // character takes more bytes in CP932 than in UTF-8.
        const size_t inRoom = end - i >= 8 ? end - 8 : i;
        const size_t stop = std::min({stepEnd, inRoom, i + (o <= outLimit ? outLimit - o : 0)});
        while (i < stop) {
            // Eight bytes in hand, the first in the lowest.
            uint64_t w8;
            std::memcpy(&w8, in + i, 8);
            if constexpr (std::endian::native == std::endian::big) w8 = __builtin_bswap64(w8);
            if ((w8 & 0xC0C0F0C0C0F0) == 0x8080E08080E0) {
                // Two characters of three bytes each (most of a Japanese text), as one.
                const uint16_t code0 = fast3[Key3(static_cast<uint32_t>(w8))];
                const uint16_t code1 = fast3[Key3(static_cast<uint32_t>(w8 >> 24))];
                if ((code0 != 0) & (code1 != 0)) {
                    std::memcpy(out + o, &code0, 2);
                    std::memcpy(out + o + 2, &code1, 2);
                    o += 4;
                    i += 6;
                    continue;
                }
            }
            const uint32_t w = static_cast<uint32_t>(w8);
            if ((w & 0xC0C0F0) == 0x8080E0) {
                const unsigned cp = Cp3(w);
                const uint16_t code = fast3[Key3(w)];
                if (code != 0) {
                    std::memcpy(out + o, &code, 2);
                    o += 2;
                } else if (HalfWidthKana(cp)) {
                    out[o++] = static_cast<char>(table[cp]);
                } else {
                    break;
                }
                i += 3;
            } else if ((w & 0x80) == 0) {
                // The eight are written, the bytes after the ASCII overwritten next.
                const size_t n = AsciiBytes(w8);
                std::memcpy(out + o, in + i, 8);
                i += n;
                o += n;
            } else if ((w & 0xC0E0) == 0x80C0) {
                // 110xxxxx 10xxxxxx
                const uint16_t code = fast2[(w & 0x1F) << 6 | (w >> 8 & 0x3F)];
                if (code == 0) break;
                std::memcpy(out + o, &code, 2);
                o += 2;
                i += 2;
            } else {
                break;
            }
        }
        if (o > outLimit) {
            inAt_ = i;
            toEnd_ = o;
            return TStop::kOut;
        }
        if (i == end) break;
        // Near the end of the held input, or a character the loop above leaves: one at a time.
        const std::string_view held(reinterpret_cast<const char*>(in + i), end - i);
        char32_t cp;
        const size_t len = sjis::DecodeUtf8(held, 0, cp);
        if (len == 0) {
            const size_t bad = Utf8InvalidLength(held, 0);
            inAt_ = i;
            toEnd_ = o;
            if (i + bad == end && !eof_) return TStop::kCut;
            mark_ = {bad, true};
            return TStop::kMark;
        }
        const uint16_t code = cp < 0x80      ? static_cast<uint16_t>(cp)
                              : cp < 0x10000 ? table[cp]
                                             : kNoCode;
        if (cp >= 0x80 && code == kNoCode) {
            inAt_ = i;
            toEnd_ = o;
            mark_ = {len, false};
            return TStop::kMark;
        }
        if (code >= 0x100) out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code & 0xFF);
        i += len;
    }
    inAt_ = i;
    toEnd_ = o;
    return TStop::kInput;
}

TLogSource::TStop TLogSource::RunEuc() {
    const auto* const in = reinterpret_cast<const unsigned char*>(in_.get());
    size_t i = inAt_;
    const size_t end = inEnd_;
    char* const out = to_;
    size_t o = toEnd_;
    // Where in_[0] lies in the log.
    const uint64_t base = bytesRead_ - inEnd_;
    const size_t outLimit = toCap_ - 8;
    const uint16_t* const pairs = eucPairsFast_;
    const uint16_t* const steps = useSteps_ ? eucSteps_ : nullptr;
    const auto inRange = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
    for (;;) {
        // The steps first, where they may run.
        if (steps != nullptr && base + i >= stepsFrom_) TakeSteps(ConvertEucSteps, steps, i, o);
        const size_t stepEnd = stepsFrom_ > base + i ? stepsFrom_ - base : SIZE_MAX;
        // ASCII and pairs, with room to read and write without a test of either end: no
        // character takes more bytes in CP932 than in EUC-JP.
        const size_t inRoom = end - i >= 8 ? end - 8 : i;
        const size_t stop = std::min({stepEnd, inRoom, i + (o <= outLimit ? outLimit - o : 0)});
        while (i < stop) {
            // Eight bytes in hand, the first in the lowest.
            uint64_t w8;
            std::memcpy(&w8, in + i, 8);
            if constexpr (std::endian::native == std::endian::big) w8 = __builtin_bswap64(w8);
            if ((w8 & 0x80) == 0) {
                const size_t n = AsciiBytes(w8);
                std::memcpy(out + o, in + i, 8);
                i += n;
                o += n;
                continue;
            }
            const uint16_t code0 = pairs[w8 & 0xFFFF];
            if (code0 == 0) break;
            const uint16_t code1 = pairs[w8 >> 16 & 0xFFFF];
            std::memcpy(out + o, &code0, 2);
            if (code1 != 0) {
                std::memcpy(out + o + 2, &code1, 2);
                o += 4;
                i += 4;
            } else {
                o += 2;
                i += 2;
            }
        }
        if (o > outLimit) {
            inAt_ = i;
            toEnd_ = o;
            return TStop::kOut;
        }
        if (i == end) break;
        // Near the end of the held input, half-width kana, 8F, or what has no CP932 form.
        const unsigned char c = in[i];
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
            ++i;
            continue;
        }
        const std::string_view held(reinterpret_cast<const char*>(in + i), end - i);
        size_t prefix = 1;
        const size_t len = EucSequenceLength(held, 0, &prefix);
        inAt_ = i;
        toEnd_ = o;
        if (len == 0) {
            if (i + prefix == end && !eof_ && (c == 0x8E || c == 0x8F || inRange(c)))
                return TStop::kCut;
            mark_ = {prefix, true};
            return TStop::kMark;
        }
        uint16_t code;
        if (c == 0x8E) {
            code = in[i + 1];  // half-width kana: the same byte in CP932
        } else {
            const size_t cell =
                static_cast<size_t>(in[i + len - 2] - 0xA1) * 94 + (in[i + len - 1] - 0xA1);
            code = (len == 3 ? eucTriples_ : eucPairs_)[cell];
        }
        if (code == kNoCode || code == kNotAChar) {
            mark_ = {len, code == kNotAChar};
            return TStop::kMark;
        }
        if (code >= 0x100) out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code & 0xFF);
        i += len;
    }
    inAt_ = i;
    toEnd_ = o;
    return TStop::kInput;
}

size_t TLogSource::Convert(char* to, size_t cap) {
    to_ = to;
    toEnd_ = 0;
    toCap_ = cap;
    const bool utf8 = reading_.Encoding == TLogEncoding::Utf8;
    for (;;) {
        if (inAt_ == inEnd_ && !ReadInput()) break;
        const TStop stop = utf8 ? RunUtf8() : RunEuc();
        if (stop == TStop::kOut) break;
        if (stop == TStop::kCut) {
            // A sequence that goes on in the next read.
            ReadInput();
        } else if (stop == TStop::kMark) {
            Mark(mark_.len, mark_.invalid);
        }
    }
    produced_ += toEnd_;
    return toEnd_;
}

}  // namespace engine
