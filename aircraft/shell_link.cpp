// A reader of shell link (.lnk) files.
#include "aircraft/shell_link.h"

#include <cstdint>

#include "aircraft/cp932_text.h"

namespace aircraft {
namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasLinkTargetIdList = 0x1;
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kForceNoLinkInfo = 0x100;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;

class Reader {
public:
    explicit Reader(std::string_view d) : d_(d) {}
    bool U16(size_t at, uint32_t& v) const {
        if (at > d_.size() || d_.size() - at < 2) return false;
        v = B(at) | B(at + 1) << 8;
        return true;
    }
    bool U32(size_t at, uint32_t& v) const {
        if (at > d_.size() || d_.size() - at < 4) return false;
        v = B(at) | B(at + 1) << 8 | B(at + 2) << 16 | static_cast<uint32_t>(B(at + 3)) << 24;
        return true;
    }
    // A NUL-ended byte string in [at, end); false when no NUL comes before end.
    bool Ansi(size_t at, size_t end, std::string& out) const {
        for (size_t i = at; i < end; ++i) {
            if (d_[i] == '\0') {
                out.assign(d_.substr(at, i - at));
                return true;
            }
        }
        return false;
    }
    // A NUL-ended UTF-16LE string in [at, end), as CP932.
    bool Unicode(size_t at, size_t end, std::string& out) const {
        out.clear();
        for (size_t i = at; i + 1 < end; i += 2) {
            char32_t u = B(i) | B(i + 1) << 8;
            if (u == 0) return true;
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < end) {
                const char32_t lo = B(i + 2) | B(i + 3) << 8;
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            out += u < 0x80 ? std::string(1, static_cast<char>(u)) : CodePointToCp932(u);
        }
        return false;
    }

private:
    uint32_t B(size_t at) const { return static_cast<unsigned char>(d_[at]); }
    std::string_view d_;
};

}  // namespace

std::string ReadShellLinkTarget(std::string_view bytes) {
    const Reader r(bytes);
    uint32_t headerSize, flags;
    if (!r.U32(0, headerSize) || headerSize != kHeaderSize || bytes.size() < kHeaderSize) return {};
    if (bytes.substr(4, 16) != std::string_view(reinterpret_cast<const char*>(kLinkClsid), 16))
        return {};
    if (!r.U32(20, flags)) return {};
    if (!(flags & kHasLinkInfo) || (flags & kForceNoLinkInfo)) return {};
    size_t at = kHeaderSize;
    if (flags & kHasLinkTargetIdList) {
        uint32_t idListSize;
        if (!r.U16(at, idListSize)) return {};
        at += 2 + idListSize;
    }
    uint32_t infoSize, infoHeaderSize, infoFlags, baseOffset, suffixOffset;
    if (!r.U32(at, infoSize) || !r.U32(at + 4, infoHeaderSize) || !r.U32(at + 8, infoFlags) ||
        !r.U32(at + 16, baseOffset) || !r.U32(at + 24, suffixOffset))
        return {};
    if (infoSize > bytes.size() - at || infoHeaderSize < 0x1C || infoHeaderSize > infoSize)
        return {};
    if (!(infoFlags & kVolumeIdAndLocalBasePath)) return {};
    const size_t end = at + infoSize;
    auto inside = [&](uint32_t offset) { return offset >= infoHeaderSize && offset < infoSize; };
    std::string base, suffix;
    uint32_t baseUnicode = 0, suffixUnicode = 0;
    if (infoHeaderSize >= 0x24 && r.U32(at + 28, baseUnicode) && r.U32(at + 32, suffixUnicode) &&
        inside(baseUnicode)) {
        if (!r.Unicode(at + baseUnicode, end, base)) return {};
        if (inside(suffixUnicode) && !r.Unicode(at + suffixUnicode, end, suffix)) return {};
        return base + suffix;
    }
    if (!inside(baseOffset) || !r.Ansi(at + baseOffset, end, base)) return {};
    if (inside(suffixOffset) && !r.Ansi(at + suffixOffset, end, suffix)) return {};
    return base + suffix;
}

}  // namespace aircraft
