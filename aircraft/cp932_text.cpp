// CP932 text rules of the browser.
#include "aircraft/cp932_text.h"

#include "sjis/convert.h"
#include "sjis/sjis.h"

namespace aircraft {
namespace {

// Length of the character at s[i]: 2 for a lead byte with a byte after it, else 1.
size_t CharLen(std::string_view s, size_t i) {
    // A lead byte in the last position counts as one byte, so no walk reads past the end.
    return sjis::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

char UpperByte(char c) {
    // Only a-z change; bytes from 0x80 up are left alone.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        const size_t n = CharLen(s, i);
        // Only single-byte characters change, so a double-byte character whose second byte falls
        // in a-z stays whole; the length never changes.
        if (n == 1) out[i] = UpperByte(out[i]);
        i += n;
    }
    return out;
}

size_t FindLastChar(std::string_view s, std::string_view chars) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size();) {
        const size_t n = CharLen(s, i);
        // found is overwritten on each hit, so the last one wins: "a\b\" with `\` gives 3.
        if (n == 1 && chars.find(s[i]) != std::string_view::npos) found = i;
        i += n;
    }
    return found;
}

size_t FindFirstChar(std::string_view s, char c) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = CharLen(s, i);
        // The second byte of a double-byte character is never compared.
        if (n == 1 && s[i] == c) return i;
        i += n;
    }
    return std::string_view::npos;
}

size_t FindFirstOf(std::string_view s, std::string_view chars) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = CharLen(s, i);
        if (n == 1 && chars.find(s[i]) != std::string_view::npos) return i;
        i += n;
    }
    return std::string_view::npos;
}

bool EndsWithChar(std::string_view s, char c) {
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < s.size();) {
        last = i;
        i += CharLen(s, i);
    }
    // last is the offset of the last character; a double-byte one lies at size - 2, so the test
    // fails even if its second byte is c. An empty text gives false.
    return last != std::string_view::npos && last == s.size() - 1 && s[last] == c;
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    while (p < pattern.size() && n < name.size()) {
        const size_t pl = CharLen(pattern, p), nl = CharLen(name, n);
        // `?` takes one name character of either length; there is no `*`.
        if (pl == 1 && pattern[p] == '?') {
            p += 1;
            n += nl;
            continue;
        }
        // A single byte never matches half of a double-byte character.
        if (pl != nl) return false;
        if (pl == 1) {
            if (UpperByte(pattern[p]) != UpperByte(name[n])) return false;
        } else if (pattern.substr(p, 2) != name.substr(n, 2)) {
            return false;
        }
        p += pl;
        n += nl;
    }
    return p == pattern.size() && n == name.size();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test spares the copies; upper-casing keeps the length.
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

std::string_view TrimLeft(std::string_view s) {
    // Blanks, tabs, CR, LF, NUL and every other byte up to 0x20 count.
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 0x20) ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 0x20) --n;
    return s.substr(0, n);
}

namespace {

// The next byte at or after pos that ends a line (or the text), or npos.
size_t FindLineEnd(std::string_view block, size_t pos, LineEnds ends) {
    // Registry lines end only at LF, and Emit drops the CR before it; Catalogue lines also end at
    // a lone CR and at NUL.
    if (ends == LineEnds::Registry) return block.find('\n', pos);
    for (size_t i = pos; i < block.size(); ++i) {
        const char c = block[i];
        if (c == '\n' || c == '\r' || c == '\0') return i;
    }
    return std::string_view::npos;
}

}  // namespace

void LineCutter::Carry(std::string_view piece) {
    // Only the first kMaxLineBytes bytes are kept, but carried_ counts all: at the limit minus 10,
    // a 30-byte piece keeps 10 bytes and carried_ ends 20 over.
    if (carried_ < kMaxLineBytes) carry_.append(piece.substr(0, kMaxLineBytes - carried_));
    carried_ += piece.size();
}

bool LineCutter::Emit(std::string_view line, size_t length) {
    line = line.substr(0, kMaxLineBytes);
    // A CR is dropped only from a line not cut short, since a cut line's last byte is not its end.
    if (ends_ == LineEnds::Registry && length <= kMaxLineBytes && !line.empty() &&
        line.back() == '\r')
        line.remove_suffix(1);
    const bool more = onLine_(line);
    // The carry is cleared only after the visitor returns, as the line may be a view of it.
    carry_.clear();
    carried_ = 0;
    if (!more) done_ = true;
    return more;
}

bool LineCutter::Feed(std::string_view block, bool last) {
    if (done_) return false;
    size_t pos = 0;
    // A CR that ended the previous block and an LF here make one line end, not an extra empty
    // line.
    if (afterCr_ && !block.empty()) {
        afterCr_ = false;
        if (block[0] == '\n') pos = 1;
    }
    while (pos < block.size()) {
        const size_t end = FindLineEnd(block, pos, ends_);
        if (end == std::string_view::npos) {
            const std::string_view rest = block.substr(pos);
            // A text in one block hands its last line over as a view too.
            if (last && carried_ == 0) {
                Emit(rest, rest.size());
                done_ = true;
                return false;
            }
            Carry(rest);
            break;
        }
        const std::string_view piece = block.substr(pos, end - pos);
        const char c = block[end];
        pos = end + 1;
        // The full length, counting carried bytes dropped over the limit, is what Emit sees.
        const size_t length = carried_ + piece.size();
        std::string_view line = piece;
        if (carried_ > 0) {
            Carry(piece);
            line = carry_;
        }
        // NUL ends the text (only Catalogue cuts there); an empty line right before it is not
        // emitted.
        if (c == '\0') {
            if (length > 0) Emit(line, length);
            done_ = true;
            return false;
        }
        if (!Emit(line, length)) return false;
        // CR LF is one end; a CR as the block's last byte leaves the LF check to the next block.
        if (c == '\r') {
            if (pos < block.size()) {
                if (block[pos] == '\n') ++pos;
            } else {
                afterCr_ = true;
            }
        }
    }
    if (last) {
        // The last block flushes a carried line without an end; an empty text emits nothing.
        if (carried_ > 0) Emit(carry_, carried_);
        done_ = true;
        return false;
    }
    return true;
}

void ForEachLine(std::string_view text, LineEnds ends, const LineVisitor& onLine) {
    // As one last block nothing is ever carried, so each line is a view into text, valid as long
    // as text is.
    LineCutter cutter(ends, onLine);
    cutter.Feed(text, true);
}

std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    ForEachLine(text, LineEnds::Catalogue, [&](std::string_view line) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

std::string CodePointToCp932(char32_t cp) {
    std::string code = sjis::Cp932CodeOf(cp);
    // An empty code means CP932 lacks the character.
    return code.empty() ? "?" : code;
}

std::string DiskNameToCp932(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        char32_t cp;
        const size_t n = DecodeUtf8(raw, i, cp);
        // Invalid UTF-8 returns the whole name as given, taken as CP932 already; what was
        // converted so far is dropped.
        if (n == 0) return std::string(raw);
        // ASCII passes as its byte; any other code point becomes its CP932 code or `?`.
        out += cp < 0x80 ? std::string(1, static_cast<char>(cp)) : CodePointToCp932(cp);
        i += n;
    }
    return out;
}

std::string Cp932ToUtf8Display(std::string_view cp932) {
    return sjis::Cp932ToUtf8(cp932);
}

std::string Cp932ToDiskName(std::string_view cp932) {
    return sjis::Cp932ToUtf8(cp932);
}

}  // namespace aircraft
