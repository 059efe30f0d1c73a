// CP932 <-> UTF-8 through glibc iconv.
//
// The CP932 -> UTF-8 direction uses a table built once from iconv: for every single byte and
// every lead/trail pair, the character iconv gives (U+FFFD where it gives none), and whether the
// code is the one its character converts back to. The same pass fills the reverse table of those
// preferred codes, so showing and Cp932CodeOf ask iconv nothing per character.
#include "sjis/convert.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "sjis/sjis.h"

namespace sjis {
namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EConvertError("iconv: CP932 is not available");
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts all of in; returns false (leaving out partly written) at the first unconvertible
    // or incomplete input. On failure *stop is the offset in `in` where conversion stopped.
    bool Convert(std::string_view in, std::string& out, size_t* stop = nullptr) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[256];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                if (stop) *stop = in.size() - srcLeft;
                return false;
            }
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, dst - buf);
        return true;
    }

    // Converts one short piece (a character) into out, without a reset before or a flush after:
    // both sides are stateless. False when iconv refuses it or out is too small; the converter
    // is then reset for the next piece.
    bool ConvertPiece(std::string_view in, char* out, size_t cap, size_t& len) {
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out;
        size_t dstLeft = cap;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft > 0) {
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        len = cap - dstLeft;
        return true;
    }

private:
    iconv_t cd_;
};

struct Utf8Form {
    unsigned char len = 0;
    char bytes[3] = {};  // every character of CP932 lies in the BMP
};

constexpr Utf8Form kReplacement{3, {'\xEF', '\xBF', '\xBD'}};  // U+FFFD
constexpr uint16_t kNoCode = 0xFFFF;                           // FF is never a lead byte

// Index 0-255 single bytes, then (lead index * 256 + trail) for pairs.
class ForwardTable {
public:
    ForwardTable() {
        Iconv toUtf8("UTF-8", "CP932");
        single_.fill(kReplacement);
        pairs_.fill(kReplacement);
        for (int b = 0; b < 256; ++b) {
            if (IsLeadByte(static_cast<unsigned char>(b))) continue;
            const char c = static_cast<char>(b);
            char u[16];
            size_t ulen = 0;
            if (toUtf8.ConvertPiece(std::string_view(&c, 1), u, sizeof u, ulen))
                Keep(single_[b], std::string_view(u, ulen));
        }
        // Eleven thousand codes: a run builds the table once, before its first log is
        // recognised, so each lead byte's pairs go through iconv together.
        for (int lead = 0; lead < 256; ++lead)
            if (IsLeadByte(static_cast<unsigned char>(lead))) ConvertLead(toUtf8, lead);
    }

    // The code of each character shown: the one it converts back to, when that code shows it.
    // Only typing needs it, so it is made on first use, not by every run.
    const std::array<uint16_t, 0x10000>& Reverse() const {
        std::call_once(reverseMade_, [this] {
            Iconv toCp932("CP932", "UTF-8");
            reverse_.fill(kNoCode);
            ForEach(*this, [&](const Utf8Form& f, std::string_view cp, uint16_t code) {
                char back[16];
                size_t backLen = 0;
                char32_t ch = 0;
                const std::string_view u(f.bytes, f.len);
                // A code without a character (shown as U+FFFD) is no character's code.
                if (u == std::string_view(kReplacement.bytes, kReplacement.len)) return;
                DecodeUtf8(u, 0, ch);
                if (toCp932.ConvertPiece(u, back, sizeof back, backLen) &&
                    std::string_view(back, backLen) == cp)
                    reverse_[ch] = code;
            });
        });
        return reverse_;
    }

    // The code at in[i] (i < in.size()): its length in bytes, and what it shows in *form.
    size_t Read(std::string_view in, size_t i, const Utf8Form*& form) const {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (!IsLeadByte(c)) {
            form = &single_[c];
            return 1;
        }
        if (i + 1 < in.size() && IsTrailByte(static_cast<unsigned char>(in[i + 1]))) {
            form = &pairs_[LeadIndex(c) * 256 + static_cast<unsigned char>(in[i + 1])];
            return 2;
        }
        form = &kReplacement;  // a lead byte that no trail byte follows stands alone
        return 1;
    }

    uint16_t CodeOf(char32_t cp) const { return cp <= 0xFFFF ? Reverse()[cp] : kNoCode; }

private:
    // What a code converts to, when it is one character of the BMP; else it stays U+FFFD.
    static void Keep(Utf8Form& f, std::string_view u) {
        char32_t ch = 0;
        if (u.empty() || DecodeUtf8(u, 0, ch) != u.size() || ch > 0xFFFF) return;
        f.len = static_cast<unsigned char>(u.size());
        std::copy(u.begin(), u.end(), f.bytes);
    }

    // The pairs of one lead byte in one run, a line feed after each (both sides are stateless, so
    // each converts as it would alone); the run stops at a pair iconv refuses, which keeps
    // U+FFFD, and goes on after it. Should the output not come out a line a pair, each pair is
    // converted alone.
    void ConvertLead(Iconv& toUtf8, int lead) {
        std::string in;
        std::vector<int> trails;
        for (int trail = 0; trail < 256; ++trail) {
            if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
            in += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
            trails.push_back(trail);
        }
        std::string out;
        std::vector<int> converted;  // the trails whose lines out holds, in order
        size_t at = 0;
        while (at < in.size()) {
            size_t stop = in.size();
            const bool whole = toUtf8.Convert(std::string_view(in).substr(at), out, &stop);
            const size_t end = whole ? in.size() : at + stop;
            if (!whole && stop % 3 != 0) return ConvertLeadByPairs(toUtf8, lead);
            for (size_t k = at / 3; k < end / 3; ++k) converted.push_back(trails[k]);
            if (whole) break;
            at = end + 3;  // past the refused pair and its line feed
        }
        if (static_cast<size_t>(std::count(out.begin(), out.end(), '\n')) != converted.size())
            return ConvertLeadByPairs(toUtf8, lead);
        size_t from = 0;
        for (const int trail : converted) {
            const size_t nl = out.find('\n', from);
            Keep(pairs_[LeadIndex(lead) * 256 + trail],
                 std::string_view(out).substr(from, nl - from));
            from = nl + 1;
        }
    }

    void ConvertLeadByPairs(Iconv& toUtf8, int lead) {
        for (int trail = 0; trail < 256; ++trail) {
            if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            Utf8Form& f = pairs_[LeadIndex(lead) * 256 + trail];
            f = kReplacement;
            char u[16];
            size_t ulen = 0;
            if (toUtf8.ConvertPiece(std::string_view(pair, 2), u, sizeof u, ulen))
                Keep(f, std::string_view(u, ulen));
        }
    }

    // Calls visit(table's form, code's bytes, code) for every single byte and every lead/trail
    // pair; table is the table itself, const or not.
    template <class Table, class Visit>
    static void ForEach(Table& table, Visit visit) {
        for (int b = 0; b < 256; ++b) {
            if (IsLeadByte(static_cast<unsigned char>(b))) continue;
            const char c = static_cast<char>(b);
            visit(table.single_[b], std::string_view(&c, 1), static_cast<uint16_t>(b));
        }
        for (int lead = 0; lead < 256; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
            for (int trail = 0; trail < 256; ++trail) {
                if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                visit(table.pairs_[LeadIndex(lead) * 256 + trail], std::string_view(pair, 2),
                      static_cast<uint16_t>(lead << 8 | trail));
            }
        }
    }

    static int LeadIndex(int lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }
    std::array<Utf8Form, 256> single_;
    std::array<Utf8Form, 60 * 256> pairs_;
    mutable std::array<uint16_t, 0x10000> reverse_;
    mutable std::once_flag reverseMade_;
};

const ForwardTable& Forward() {
    static const ForwardTable table;
    return table;
}

std::string Utf8Error(const char* fmt, unsigned value) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

constexpr const char* kNoCp932Form = "文字 U+%04X は Shift-JIS で表せません";

// Converts well-formed UTF-8; raises for the first character without a CP932 form.
void ConvertRun(Iconv& toCp932, std::string_view run, std::string& out) {
    size_t stop = 0;
    if (toCp932.Convert(run, out, &stop)) return;
    char32_t cp = 0;
    DecodeUtf8(run, stop, cp);
    throw EConvertError(Cp932(Utf8Error(kNoCp932Form, cp)));
}

}  // namespace

size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

size_t ReadCp932Code(std::string_view s, size_t i, bool& isCharacter) {
    const Utf8Form* form;
    const size_t len = Forward().Read(s, i, form);
    isCharacter = std::string_view(form->bytes, form->len) !=
                  std::string_view(kReplacement.bytes, kReplacement.len);
    return len;
}

std::string Cp932ToUtf8(std::string_view in) {
    const ForwardTable& table = Forward();
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    for (size_t i = 0; i < in.size();) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            out += in[i++];
            continue;
        }
        const Utf8Form* form;
        i += table.Read(in, i, form);
        out.append(form->bytes, form->len);
    }
    return out;
}

void Cp932ToUtf8(std::string_view in, std::string& out) {
    const ForwardTable& table = Forward();
    // A byte shows as at most three (a half-width kana, a byte without a character), so every
    // form is copied whole and the end moved by its length, within the buffer.
    out.resize(in.size() * 3);
    char* end = out.data();
    for (size_t i = 0; i < in.size();) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            *end++ = in[i++];
            continue;
        }
        const Utf8Form* form;
        i += table.Read(in, i, form);
        std::memcpy(end, form->bytes, sizeof form->bytes);
        end += form->len;
    }
    out.resize(static_cast<size_t>(end - out.data()));
}

std::string Utf8ToCp932(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    Iconv toCp932("CP932", "UTF-8");
    // iconv is given only well-formed runs, so that a malformed byte gets its own message.
    size_t i = 0;
    while (i < in.size()) {
        char32_t cp;
        const size_t len = DecodeUtf8(in, i, cp);
        if (len == 0) {
            ConvertRun(toCp932, in.substr(0, i), out);
            throw EConvertError(Cp932(Utf8Error("UTF-8 として読めないバイト 0x%02X があります",
                                                static_cast<unsigned char>(in[i]))));
        }
        i += len;
    }
    ConvertRun(toCp932, in, out);
    return out;
}

std::string Utf8ToCp932Edited(std::string_view edited, std::string_view original) {
    const ForwardTable& table = Forward();
    struct Code {
        size_t at, len;  // in original
        const Utf8Form* form;
    };
    std::vector<Code> codes;
    for (size_t i = 0; i < original.size();) {
        Code c{i, 0, nullptr};
        c.len = table.Read(original, i, c.form);
        codes.push_back(c);
        i += c.len;
    }
    auto showsAt = [&](const Code& c, size_t at) {
        return edited.substr(at, c.form->len) == std::string_view(c.form->bytes, c.form->len);
    };
    // Kept: codes [0, head) showing as edited[0, headEnd), codes [tail, n) as edited[tailAt, end).
    size_t head = 0, headEnd = 0;
    while (head < codes.size() && showsAt(codes[head], headEnd)) headEnd += codes[head++].form->len;
    size_t tail = codes.size(), tailAt = edited.size();
    while (tail > head && codes[tail - 1].form->len <= tailAt - headEnd &&
           showsAt(codes[tail - 1], tailAt - codes[tail - 1].form->len))
        tailAt -= codes[--tail].form->len;

    const size_t keptHead = head == 0 ? 0 : codes[head - 1].at + codes[head - 1].len;
    const size_t keptTail = tail == codes.size() ? original.size() : codes[tail].at;
    std::string out(original.substr(0, keptHead));
    if (headEnd < tailAt) out += Utf8ToCp932(edited.substr(headEnd, tailAt - headEnd));
    out += original.substr(keptTail);
    // A kept lone lead byte was followed by a byte that is no trail byte; now it must still be.
    if (head > 0 && codes[head - 1].len == 1 &&
        IsLeadByte(static_cast<unsigned char>(original[keptHead - 1])) && out.size() > keptHead &&
        IsTrailByte(static_cast<unsigned char>(out[keptHead])))
        throw EConvertError(Cp932(Utf8Error(kNoCp932Form, 0xFFFD)));
    return out;
}

std::string Cp932CodeOf(char32_t cp) {
    const uint16_t code = Forward().CodeOf(cp);
    if (code == kNoCode) return {};
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string Cp932(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

}  // namespace sjis
