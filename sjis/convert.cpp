// CP932 <-> UTF-8 through glibc iconv.
//
// The CP932 -> UTF-8 direction uses a table built once from iconv: for every single byte and
// every lead/trail pair, the UTF-8 form if the character survives the round trip, else nothing.
// Looking characters up in that table keeps the conversion lossless (see convert.h) without
// asking iconv about every character.
#include "sjis/convert.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "sjis/sjis.h"

namespace sjis {
namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw EConvertError("iconv: CP932 is not available");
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

private:
    iconv_t cd_;
};

struct Utf8Form {
    unsigned char len = 0;  // 0: no lossless form
    char bytes[4] = {};
};

// Forward table: index 0-255 single bytes, then (lead index * 256 + trail) for pairs.
class ForwardTable {
public:
    ForwardTable() {
        Iconv toUtf8("UTF-8", "CP932");
        Iconv toCp932("CP932", "UTF-8");
        auto fill = [&](Utf8Form& f, std::string_view cp) {
            std::string u, back;
            if (!toUtf8.Convert(cp, u) || u.empty() || u.size() > 4) return;
            if (!toCp932.Convert(u, back) || back != cp) return;
            f.len = static_cast<unsigned char>(u.size());
            u.copy(f.bytes, u.size());
        };
        for (int b = 0; b < 256; ++b) {
            if (IsLeadByte(static_cast<unsigned char>(b))) continue;
            char c = static_cast<char>(b);
            fill(single_[b], std::string_view(&c, 1));
        }
        for (int lead = 0; lead < 256; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
            for (int trail = 0; trail < 256; ++trail) {
                char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                fill(pairs_[LeadIndex(lead) * 256 + trail], std::string_view(pair, 2));
            }
        }
    }
    const Utf8Form& Single(unsigned char b) const { return single_[b]; }
    const Utf8Form& Pair(unsigned char lead, unsigned char trail) const {
        return pairs_[LeadIndex(lead) * 256 + trail];
    }

private:
    static int LeadIndex(int lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }
    std::array<Utf8Form, 256> single_{};
    std::array<Utf8Form, 60 * 256> pairs_{};
};

const ForwardTable& Forward() {
    static const ForwardTable table;
    return table;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf8Error(const char* fmt, unsigned value) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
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


std::string Cp932ToUtf8(std::string_view in) {
    const ForwardTable& table = Forward();
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const Utf8Form* f;
        size_t len = 1;
        if (IsLeadByte(c)) {
            f = nullptr;
            if (i + 1 < in.size()) {
                f = &table.Pair(c, static_cast<unsigned char>(in[i + 1]));
                len = 2;
            }
            if (f == nullptr || f->len == 0) {
                // A lead byte that starts no valid character stands alone; the next byte is read anew.
                AppendUtf8(out, kByteEscapeBase + c);
                ++i;
                continue;
            }
        } else {
            f = &table.Single(c);
        }
        if (f->len == 0) {
            AppendUtf8(out, kByteEscapeBase + c);
        } else {
            out.append(f->bytes, f->len);
        }
        i += len;
    }
    return out;
}

std::string Utf8ToCp932(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    Iconv toCp932("CP932", "UTF-8");
    size_t runStart = 0;
    auto flush = [&](size_t end) {
        if (end == runStart) return;
        std::string_view run = in.substr(runStart, end - runStart);
        size_t stop = 0;
        if (!toCp932.Convert(run, out, &stop)) {
            char32_t cp = 0;
            DecodeUtf8(run, stop, cp);
            throw EConvertError(Cp932(Utf8Error("文字 U+%04X は Shift-JIS で表せません", cp)));
        }
    };
    size_t i = 0;
    while (i < in.size()) {
        char32_t cp;
        size_t len = DecodeUtf8(in, i, cp);
        if (len == 0) {
            flush(i);
            throw EConvertError(
                Cp932(Utf8Error("UTF-8 として読めないバイト 0x%02X があります", static_cast<unsigned char>(in[i]))));
        }
        if (cp >= kByteEscapeBase && cp <= kByteEscapeBase + 0xFF) {
            flush(i);
            out += static_cast<char>(cp - kByteEscapeBase);
            runStart = i + len;
        }
        i += len;
    }
    flush(in.size());
    return out;
}

std::string Cp932(std::string_view utf8) { return Utf8ToCp932(utf8); }

}  // namespace sjis
