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

// A temporary folder removed with everything in it; Path() ends in '/'.
class TempFolder {
public:
    TempFolder() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "velk-aircraft-XXXXXX").string();
        path_ = ::mkdtemp(templ.data());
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

// A shell link file as the shell writes one: header with class id, an item id list, and link
// info with the local base path and common path suffix, in Unicode too when given.
struct LinkFields {
    std::string base = "C:\\AC97\\AIRCRAFT.EXE";  // CP932
    std::string suffix;
    std::u16string unicodeBase, unicodeSuffix;  // used when unicodeBase is not empty
    bool idList = true;
    bool linkInfo = true;
    bool localFlag = true;
    uint32_t headerSize = 0x4C;
    bool goodClsid = true;
};

inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string WriteLink(const LinkFields& link) {
    std::string out;
    Put32(out, link.headerSize);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    out.append(reinterpret_cast<const char*>(clsid), 16);
    if (!link.goodClsid) out[10] = 0x7F;
    const bool unicode = !link.unicodeBase.empty();
    Put32(out, (link.idList ? 0x1 : 0) | (link.linkInfo ? 0x2 : 0) | (unicode ? 0x80 : 0));
    out.resize(76, '\0');
    if (link.idList) {
        const std::string items(20, '\x11');
        out += static_cast<char>(items.size());
        out += '\0';
        out += items;
    }
    if (!link.linkInfo) return out + std::string(4, '\0');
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
    auto wide = [&](const std::u16string& s) {
        for (char16_t c : s) {
            body += static_cast<char>(c & 0xFF);
            body += static_cast<char>(c >> 8);
        }
        body.append(2, '\0');
    };
    if (unicode) {
        ubase = headerSize + static_cast<uint32_t>(body.size());
        wide(link.unicodeBase);
        usuffix = headerSize + static_cast<uint32_t>(body.size());
        wide(link.unicodeSuffix);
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
    return out + info + body + std::string(4, '\0');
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
