// Log encoding recognition: the evidence of each reading, and the rules that weigh it.
#include "engine/log_encoding.h"

#include <uchardet/uchardet.h>

#include <memory>

#include "sjis/convert.h"

namespace engine {
namespace {

unsigned char At(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

bool InRange(unsigned char b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}

}  // namespace

// The lead sets the sequence length and the second byte's range, and the loop counts the bytes
// that fit, stopping at the first that does not or at the end of s. For example, E3 81 41 gives 2;
// E0 80 gives 1 because E0 wants A0-BF next; a lone continuation byte, C0, C1 or F5-FF gives 1.
size_t Utf8InvalidLength(std::string_view s, size_t i) {
    const unsigned char c = At(s, i);
    size_t len;
    // The second byte's range for each lead (Unicode's table of well-formed sequences); later
    // bytes are 80-BF.
    unsigned lo = 0x80, hi = 0xBF;
    if (InRange(c, 0xC2, 0xDF)) {
        len = 2;
    } else if (InRange(c, 0xE0, 0xEF)) {
        len = 3;
        // These narrowed ranges keep out overlong forms (E0, F0), surrogates (ED) and code points
        // above U+10FFFF (F4).
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (InRange(c, 0xF0, 0xF4)) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    size_t k = 1;
    for (; k < len && i + k < s.size(); ++k) {
        const unsigned char b = At(s, i + k);
        if (k == 1 ? !InRange(b, lo, hi) : !InRange(b, 0x80, 0xBF)) break;
    }
    return k;
}

// good counts the bytes that fit the shape so far, and only 8F can raise it above 1. For example,
// 8F A1 41 gives 0 with prefix 2, and A1 41 gives 0 with prefix 1. A byte up to 0x7F returns 1 and
// leaves *prefix untouched.
size_t EucSequenceLength(std::string_view s, size_t i, size_t* prefix) {
    const unsigned char c = At(s, i);
    auto fits = [&](size_t k, unsigned lo, unsigned hi) {
        return i + k < s.size() && InRange(At(s, i + k), lo, hi);
    };
    size_t len = 0, good = 1;
    if (c < 0x80) {
        return 1;
    } else if (c == 0x8E) {
        if (fits(1, 0xA1, 0xDF)) len = 2;
    } else if (c == 0x8F) {
        if (fits(1, 0xA1, 0xFE)) {
            good = 2;
            if (fits(2, 0xA1, 0xFE)) len = 3;
        }
    } else if (InRange(c, 0xA1, 0xFE)) {
        if (fits(1, 0xA1, 0xFE)) len = 2;
    }
    if (prefix != nullptr) *prefix = good;
    return len;
}

// Three separate passes read the window as CP932, UTF-8 and EUC-JP. Each pass skips bytes below
// 0x80 and steps by the length it reads, so each encoding splits the window its own way.
TEncodingEvidence WeighEncodingEvidence(std::string_view w, bool complete) {
    TEncodingEvidence e;
    // A sequence that the end of an incomplete window cuts is neither good nor bad.
    auto cut = [&](size_t i, size_t len) { return !complete && i + len >= w.size(); };
    for (size_t i = 0; i < w.size();) {
        if (At(w, i) < 0x80) {
            ++i;
            continue;
        }
        bool isChar = false;
        const size_t len = sjis::ReadCp932Code(w, i, isChar);
        // Only a one-byte code on the last byte of an incomplete window is excused, as a lead
        // whose second byte has not arrived.
        if (!isChar && !(len == 1 && cut(i, 1))) ++e.Cp932Bad;
        i += len;
    }
    for (size_t i = 0; i < w.size();) {
        if (At(w, i) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        if (const size_t len = sjis::DecodeUtf8(w, i, cp); len > 0) {
            ++e.Utf8Good;
            i += len;
            continue;
        }
        const size_t bad = Utf8InvalidLength(w, i);
        // A bad run reaching the end of an incomplete window is not counted, because the next
        // bytes may complete it.
        if (!cut(i, bad)) ++e.Utf8Bad;
        i += bad;
    }
    for (size_t i = 0; i < w.size();) {
        if (At(w, i) < 0x80) {
            ++i;
            continue;
        }
        size_t prefix = 1;
        if (const size_t len = EucSequenceLength(w, i, &prefix); len > 0) {
            ++e.EucGood;
            i += len;
            continue;
        }
        if (!cut(i, prefix)) ++e.EucBad;
        i += prefix;
    }
    return e;
}

// Any failure of the detector gives an empty name. An empty name never equals "EUC-JP", so a tie
// in RecogniseLogEncoding then goes to UTF-8.
std::string DetectorCharset(std::string_view bytes) {
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector) return {};
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name != nullptr ? name : "";
}

namespace {

// Whether every code of the window is a CP932 character (the first test, and for a CP932 log the
// only one).
bool AllCp932(std::string_view w, bool complete) {
    for (size_t i = 0; i < w.size();) {
        if (At(w, i) < 0x80) {
            ++i;
            continue;
        }
        bool isChar = false;
        const size_t len = sjis::ReadCp932Code(w, i, isChar);
        // This applies the same excuse as WeighEncodingEvidence's CP932 pass, so a window this
        // accepts has Cp932Bad 0.
        if (!isChar && !(len == 1 && !complete && i + 1 == w.size())) return false;
        i += len;
    }
    return true;
}

}  // namespace

TLogEncoding RecogniseLogEncoding(std::string_view window, bool complete) {
    if (AllCp932(window, complete)) return TLogEncoding::Cp932;
    const TEncodingEvidence e = WeighEncodingEvidence(window, complete);
    // With kCleanRatio 64 and 128 good sequences, 2 bad pass (128 <= 128) but 3 bad fail (192 >
    // 128). The test needs at least one good sequence, so a window with none never qualifies.
    const bool utf8 = e.Utf8Good > 0 && e.Utf8Bad * kCleanRatio <= e.Utf8Good;
    const bool euc = e.EucGood > 0 && e.EucBad * kCleanRatio <= e.EucGood;
    if (utf8 && euc) {
        return DetectorCharset(window) == "EUC-JP" ? TLogEncoding::EucJp : TLogEncoding::Utf8;
    }
    if (utf8) return TLogEncoding::Utf8;
    if (euc) return TLogEncoding::EucJp;
    // Neither reading is clean, so the log falls back to CP932.
    return TLogEncoding::Cp932;
}

// Cp932, and any value outside the enum, falls through to "sjis".
const char* EncodingName(TLogEncoding encoding) {
    switch (encoding) {
        case TLogEncoding::Utf8:
            return "utf-8";
        case TLogEncoding::EucJp:
            return "euc-jp";
        case TLogEncoding::Cp932:
            break;
    }
    return "sjis";
}

}  // namespace engine
