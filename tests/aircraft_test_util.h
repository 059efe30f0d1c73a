// Helpers of the log folder browser's tests: CP932 text from UTF-8, fixture installations in a
// temporary folder, a small writer of shell link files, and a way to run a check as a user
// without root's right to open any file.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sjis/convert.h"

namespace aircraft_test {

inline std::string J(std::string_view utf8) {
    return sjis::Cp932(utf8);
}

// A temporary folder removed with everything in it; Path() ends in '/' and holds no link.
class TempFolder {
public:
    TempFolder() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "velk-aircraft-XXXXXX").string();
        // Canonical, as paths resolved through a link come out.
        path_ = std::filesystem::canonical(::mkdtemp(templ.data())).string();
        path_ += '/';
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

    // Writes a file (relative path, `/` separated), making its folders.
    std::string File(const std::string& rel, std::string_view bytes = {}) const {
        const std::string full = path_ + rel;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }
    std::string Folder(const std::string& rel) const {
        std::filesystem::create_directories(path_ + rel);
        return path_ + rel + "/";
    }
    void Link(const std::string& target, const std::string& rel) const {
        std::filesystem::create_directories(std::filesystem::path(path_ + rel).parent_path());
        std::filesystem::create_directory_symlink(target, path_ + rel);
    }

private:
    std::string path_;
};

// Global.Dat: two unread bytes, the length byte, the path and what follows it.
inline std::string GlobalDat(std::string_view path,
                             std::string_view after = std::string_view("\0\0\0", 3)) {
    std::string out("\x01\x00", 2);
    out += static_cast<char>(path.size());
    out += path;
    out += after;
    return out;
}

// A MES.LOG room line: the number in bytes 1-2, the room name from byte 29.
inline std::string RoomLine(std::string_view number, std::string_view cp932Name) {
    std::string line(number);
    line += "     6 (   0) 98/05/12";
    line.resize(28, ' ');
    return line + std::string(cp932Name);
}

inline std::string MesLogHeader() {
    return J("番号　発言 (未読) 　最新　　会議室名");
}

inline void Put16(std::string& s, uint32_t v) {
    for (int i = 0; i < 2; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void PutWide(std::string& s, std::u16string_view text) {
    for (char16_t c : text) Put16(s, c);
    Put16(s, 0);
}

// Items of a shell link's item id list. My Computer, the root of local paths:
inline std::string RootFolderItem() {
    std::string item;
    Put16(item, 20);
    item += "\x1F\x50";
    const unsigned char myComputer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                          0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
    item.append(reinterpret_cast<const char*>(myComputer), 16);
    return item;
}

// A volume: "X:\" in a field of 22 bytes; Wine writes type 0x23, the Windows shell 0x2F.
inline std::string DriveItem(char letter, unsigned char type = 0x23) {
    std::string item;
    Put16(item, 25);
    item += static_cast<char>(type);
    item += letter;
    item += ":\\";
    item.resize(25, '\0');
    return item;
}

// A folder or file: its primary name bytes (NULs included), then, when longName is given, the
// extension block with the long name in UTF-16. extVersion 0 leaves the block's version and
// signature zero, as Wine does; 3, 7, 8 and 9 lay it out as those versions of the shell do. The
// item ends in the offset of its block.
struct FileItemFields {
    std::string primary;
    std::u16string longName;
    bool folder = true;
    uint16_t extVersion = 0;
};

inline std::string FileItem(const FileItemFields& f) {
    std::string item(2, '\0');
    item += static_cast<char>(f.folder ? 0x31 : 0x32);
    item += '\0';
    Put32(item, f.folder ? 0 : 123456);
    Put32(item, 0x2A215C21);
    Put16(item, f.folder ? 0x10 : 0x20);
    item += f.primary;
    if (item.size() % 2 != 0) item += '\0';
    if (!f.longName.empty()) {
        const size_t at = item.size();
        std::string block(2, '\0');
        Put16(block, f.extVersion);
        Put32(block, f.extVersion != 0 ? 0xBEEF0004 : 0);
        Put32(block, 0x2A215C21);
        Put32(block, 0x2A215C21);
        Put16(block, f.extVersion >= 7 ? 0x2E : 0x14);
        const size_t nameAt = f.extVersion >= 9   ? 46
                              : f.extVersion == 8 ? 42
                              : f.extVersion == 7 ? 38
                                                  : 20;
        block.resize(nameAt, '\0');
        PutWide(block, f.longName);
        Put16(block, static_cast<uint32_t>(at));
        block[0] = static_cast<char>(block.size() & 0xFF);
        block[1] = static_cast<char>(block.size() >> 8);
        item += block;
    }
    item[0] = static_cast<char>(item.size() & 0xFF);
    item[1] = static_cast<char>(item.size() >> 8);
    return item;
}

// The item ids of a local path ("C:\a\b.exe") as Wine writes them: My Computer, the drive, and
// each name with its long form in the extension block and its primary name in the ANSI code
// page, here one without Japanese characters (`?` for them), ended by one NUL (no short name).
inline std::vector<std::string> WineIdList(std::u16string_view path) {
    std::vector<std::string> items = {RootFolderItem(), DriveItem(static_cast<char>(path[0]))};
    path.remove_prefix(3);
    while (!path.empty()) {
        const size_t cut = path.find(u'\\');
        const std::u16string_view name = path.substr(0, cut);
        FileItemFields f;
        f.longName = name;
        for (char16_t c : name) f.primary += c < 0x80 ? static_cast<char>(c) : '?';
        f.primary += '\0';
        f.folder = cut != std::u16string_view::npos;
        items.push_back(FileItem(f));
        if (cut == std::u16string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return items;
}

// A shell link file: header with class id, an item id list, link info with the local base path
// and common path suffix (in Unicode too when given), and a working folder.
struct LinkFields {
    std::string base = "C:\\AC97\\AIRCRAFT.EXE";  // CP932
    std::string suffix;
    std::u16string unicodeBase, unicodeSuffix;  // used when unicodeBase is not empty
    bool idList = true;                         // items of junk unless idItems are given
    std::vector<std::string> idItems;
    std::u16string workingFolder;  // in Unicode, when not empty
    bool linkInfo = true;
    bool localFlag = true;
    uint32_t headerSize = 0x4C;
    bool goodClsid = true;
};

// The flags Wine sets: item ids, link info, working folder, Unicode strings.
constexpr uint32_t kWineLinkFlags = 0x93;

inline uint32_t LinkFlags(const LinkFields& link) {
    const bool unicode = !link.unicodeBase.empty() || !link.workingFolder.empty();
    return (link.idList ? 0x1 : 0) | (link.linkInfo ? 0x2 : 0) |
           (link.workingFolder.empty() ? 0 : 0x10) | (unicode ? 0x80 : 0);
}

inline std::string WriteLink(const LinkFields& link) {
    std::string out;
    Put32(out, link.headerSize);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    out.append(reinterpret_cast<const char*>(clsid), 16);
    if (!link.goodClsid) out[10] = 0x7F;
    const bool unicode = !link.unicodeBase.empty();
    Put32(out, LinkFlags(link));
    out.resize(76, '\0');
    if (link.idList) {
        std::string items;
        if (link.idItems.empty()) items.assign(20, '\x11');
        for (const std::string& item : link.idItems) items += item;
        if (!link.idItems.empty()) items.append(2, '\0');
        Put16(out, static_cast<uint32_t>(items.size()));
        out += items;
    }
    std::string strings;
    if (!link.workingFolder.empty()) {
        Put16(strings, static_cast<uint32_t>(link.workingFolder.size()));
        for (char16_t c : link.workingFolder) Put16(strings, c);
    }
    if (!link.linkInfo) return out + strings + std::string(4, '\0');
    const uint32_t headerSize = unicode ? 0x24 : 0x1C;
    std::string body;
    const uint32_t volume = headerSize;
    std::string volumeId;
    Put32(volumeId, 0x11);
    Put32(volumeId, 3);
    Put32(volumeId, 0x12345678);
    Put32(volumeId, 0x10);
    volumeId += '\0';
    body += volumeId;
    const uint32_t base = headerSize + static_cast<uint32_t>(body.size());
    body += link.base + '\0';
    const uint32_t suffix = headerSize + static_cast<uint32_t>(body.size());
    body += link.suffix + '\0';
    uint32_t ubase = 0, usuffix = 0;
    if (unicode) {
        ubase = headerSize + static_cast<uint32_t>(body.size());
        PutWide(body, link.unicodeBase);
        usuffix = headerSize + static_cast<uint32_t>(body.size());
        PutWide(body, link.unicodeSuffix);
    }
    std::string info;
    Put32(info, headerSize + static_cast<uint32_t>(body.size()));
    Put32(info, headerSize);
    Put32(info, link.localFlag ? 1 : 2);
    Put32(info, volume);
    Put32(info, base);
    Put32(info, 0);
    Put32(info, suffix);
    if (unicode) {
        Put32(info, ubase);
        Put32(info, usuffix);
    }
    return out + info + body + strings + std::string(4, '\0');
}

// A shortcut to path as Wine saves it where the code page lacks the path's Japanese characters:
// no Unicode link info, `?` in the ANSI path, the names in the item ids, a Unicode working folder.
inline LinkFields WineLink(std::u16string_view path) {
    LinkFields link;
    link.idItems = WineIdList(path);
    link.base.clear();
    for (char16_t c : path) link.base += c < 0x80 ? static_cast<char>(c) : '?';
    link.workingFolder = path.substr(0, path.rfind(u'\\'));
    return link;
}

// Runs check as the user nobody when the tests run as root (root opens any file), so that a
// file without read rights cannot be opened; true when check returned true.
inline bool AsUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace aircraft_test
