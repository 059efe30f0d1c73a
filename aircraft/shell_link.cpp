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

// Shell item types: the root folder (a class id such as My Computer's), volumes, file entries.
constexpr unsigned kRootFolderItem = 0x1F;
constexpr unsigned kItemClassMask = 0x70;
constexpr unsigned kVolumeClass = 0x20;
constexpr unsigned kFileEntryClass = 0x30;
constexpr unsigned kFileEntryUnicodeName = 0x04;
// A file entry: size, type, a byte, file size, date and time, attributes, then its name.
constexpr size_t kFileEntryName = 14;
constexpr uint32_t kFileEntryExtension = 0xBEEF0004;

class Reader {
public:
    explicit Reader(std::string_view d) : d_(d) {}
    size_t Size() const { return d_.size(); }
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
        for (size_t i = at; i < end && i < d_.size(); ++i) {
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
        if (end > d_.size()) end = d_.size();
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
    unsigned Byte(size_t at) const { return B(at); }

private:
    uint32_t B(size_t at) const { return static_cast<unsigned char>(d_[at]); }
    std::string_view d_;
};

// The long name in a file entry's extension block at `at`, or false. The block's version tells
// where the name starts; a block without the signature (as Wine writes it) or of an old version
// has it at 20.
bool ExtensionLongName(const Reader& item, size_t at, std::string& name) {
    uint32_t size, version, signature;
    if (at < kFileEntryName || !item.U16(at, size) || !item.U16(at + 2, version) ||
        !item.U32(at + 4, signature))
        return false;
    if (size > item.Size() - at) return false;
    size_t nameAt = 20;
    if (signature == kFileEntryExtension && version >= 7)
        nameAt = version == 7 ? 38 : version == 8 ? 42 : 46;
    // The block ends in the offset of its own start.
    if (size < nameAt + 2) return false;
    return item.Unicode(at + nameAt, at + size - 2, name) && !name.empty();
}

// The name of a file entry: the extension block's long name, else its primary name.
bool FileEntryName(const Reader& item, unsigned type, std::string& name) {
    // The item ends in the offset of its extension block.
    uint32_t extension;
    if (item.U16(item.Size() - 2, extension) && ExtensionLongName(item, extension, name))
        return true;
    // Items that carry more blocks say where only the last one starts: the file entry's is the
    // first with its signature.
    for (size_t at = kFileEntryName; at + 8 <= item.Size(); at += 2) {
        uint32_t signature;
        if (item.U32(at + 4, signature) && signature == kFileEntryExtension) {
            if (ExtensionLongName(item, at, name)) return true;
            break;
        }
    }
    const bool unicode = (type & kFileEntryUnicodeName) != 0;
    return (unicode ? item.Unicode(kFileEntryName, item.Size(), name)
                    : item.Ansi(kFileEntryName, item.Size(), name)) &&
           !name.empty();
}

// "X:\" of a volume item whose text starts with a drive letter and a colon.
bool VolumeDrive(std::string_view item, std::string& drive) {
    if (item.size() < 5) return false;
    const char letter = item[3];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) || item[4] != ':')
        return false;
    drive = std::string(1, letter) + ":\\";
    return true;
}

}  // namespace

std::string IdListPath(std::string_view items) {
    std::string path;
    bool drive = false;
    for (size_t at = 0;;) {
        const Reader list(items);
        uint32_t size;
        if (!list.U16(at, size)) return {};
        if (size == 0) break;
        if (size < 3 || size > items.size() - at) return {};
        const std::string_view item = items.substr(at, size);
        const unsigned type = static_cast<unsigned char>(item[2]);
        if (!drive) {
            if (type == kRootFolderItem) {
                // My Computer and the like: what follows places the path.
            } else if ((type & kItemClassMask) == kVolumeClass && VolumeDrive(item, path)) {
                drive = true;
            } else {
                return {};
            }
        } else {
            std::string name;
            if ((type & kItemClassMask) != kFileEntryClass ||
                !FileEntryName(Reader(item), type, name))
                return {};
            if (!EndsWithChar(path, '\\')) path += '\\';
            path += name;
        }
        at += size;
    }
    return drive ? path : std::string();
}

std::string ReadShellLinkTarget(std::string_view bytes) {
    const Reader r(bytes);
    uint32_t headerSize, flags;
    if (!r.U32(0, headerSize) || headerSize != kHeaderSize || bytes.size() < kHeaderSize) return {};
    if (bytes.substr(4, 16) != std::string_view(reinterpret_cast<const char*>(kLinkClsid), 16))
        return {};
    if (!r.U32(20, flags)) return {};
    size_t at = kHeaderSize;
    std::string fromIdList;
    if (flags & kHasLinkTargetIdList) {
        uint32_t idListSize;
        if (!r.U16(at, idListSize) || idListSize > bytes.size() - at - 2) return {};
        fromIdList = IdListPath(bytes.substr(at + 2, idListSize));
        at += 2 + idListSize;
    }
    if (!(flags & kHasLinkInfo) || (flags & kForceNoLinkInfo)) return fromIdList;
    // From here on a link info that does not hold together leaves the id list's path: the two
    // name the same target, and a good id list is not spoilt by a bad link info.
    uint32_t infoSize, infoHeaderSize, infoFlags, baseOffset, suffixOffset;
    if (!r.U32(at, infoSize) || !r.U32(at + 4, infoHeaderSize) || !r.U32(at + 8, infoFlags) ||
        !r.U32(at + 16, baseOffset) || !r.U32(at + 24, suffixOffset))
        return fromIdList;
    if (infoSize > bytes.size() - at || infoHeaderSize < 0x1C || infoHeaderSize > infoSize)
        return fromIdList;
    if (!(infoFlags & kVolumeIdAndLocalBasePath)) return fromIdList;
    const size_t end = at + infoSize;
    auto inside = [&](uint32_t offset) { return offset >= infoHeaderSize && offset < infoSize; };
    std::string base, suffix;
    uint32_t baseUnicode = 0, suffixUnicode = 0;
    if (infoHeaderSize >= 0x24 && r.U32(at + 28, baseUnicode) && r.U32(at + 32, suffixUnicode) &&
        inside(baseUnicode)) {
        if (!r.Unicode(at + baseUnicode, end, base)) return fromIdList;
        if (inside(suffixUnicode) && !r.Unicode(at + suffixUnicode, end, suffix)) return fromIdList;
        return base + suffix;
    }
    if (!fromIdList.empty()) return fromIdList;
    if (!inside(baseOffset) || !r.Ansi(at + baseOffset, end, base)) return {};
    if (inside(suffixOffset) && !r.Ansi(at + suffixOffset, end, suffix)) return {};
    return base + suffix;
}

}  // namespace aircraft
