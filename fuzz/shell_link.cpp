// The shell link (.lnk) reader: any bytes as a shortcut file, and as the item id list of one.
//
// Input: the bytes of a .lnk file; the same bytes are also walked as an item id list.
//
// Checks: every offset is checked (the sanitizers see any read past the data); a target comes
// only from data with the link header and class id and an item id list or link info, and holds
// no NUL; cutting the data anywhere before the header's end gives nothing. The path an id list
// spells is empty or starts with a drive ("X:\") and holds no NUL, and a link made of a bare
// header and the input as its id list names exactly that path.
#include <cstdint>
#include <string>

#include "aircraft/shell_link.h"
#include "fuzz/fuzz_check.h"

namespace {

bool IsDrive(const std::string& path) {
    if (path.size() < 3) return false;
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':' &&
           path[2] == '\\';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copy into a buffer of exactly the input's size, so that reads past it are reported.
    const std::string bytes(velk_fuzz::Bytes(data, size));
    const std::string target = aircraft::ReadShellLinkTarget(bytes);
    if (!target.empty()) {
        VELK_FUZZ_CHECK(size >= 76);
        VELK_FUZZ_CHECK(data[0] == 0x4C && data[1] == 0 && data[2] == 0 && data[3] == 0);
        VELK_FUZZ_CHECK(data[4] == 0x01 && data[5] == 0x14 && data[19] == 0x46);
        VELK_FUZZ_CHECK((data[20] & 3) != 0);
        VELK_FUZZ_CHECK(target.find('\0') == std::string::npos);
    }
    if (size > 0) {
        const std::string shorter = bytes.substr(0, size < 76 ? size - 1 : 75);
        VELK_FUZZ_CHECK(aircraft::ReadShellLinkTarget(shorter).empty());
    }

    const std::string path = aircraft::IdListPath(bytes);
    if (!path.empty()) {
        VELK_FUZZ_CHECK(IsDrive(path));
        VELK_FUZZ_CHECK(path.find('\0') == std::string::npos);
    }
    if (size <= 0xFFFF) {
        std::string link("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46\x01\0\0\0", 24);
        link.resize(76, '\0');
        link += static_cast<char>(size & 0xFF);
        link += static_cast<char>(size >> 8);
        link += bytes;
        VELK_FUZZ_CHECK(aircraft::ReadShellLinkTarget(link) == path);
    }
    return 0;
}
