// The shell link (.lnk) reader: any bytes as a shortcut file.
//
// Input: the bytes of a .lnk file.
//
// Checks: every offset is checked (the sanitizers see any read past the data); a target comes
// only from data with the link header and class id and the link-info flag, and holds no NUL;
// cutting the data anywhere before the header's end gives nothing.
#include "aircraft/shell_link.h"

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copy into a buffer of exactly the input's size, so that reads past it are reported.
    const std::string bytes(velk_fuzz::Bytes(data, size));
    const std::string target = aircraft::ReadShellLinkTarget(bytes);
    if (!target.empty()) {
        VELK_FUZZ_CHECK(size >= 76);
        VELK_FUZZ_CHECK(data[0] == 0x4C && data[1] == 0 && data[2] == 0 && data[3] == 0);
        VELK_FUZZ_CHECK(data[4] == 0x01 && data[5] == 0x14 && data[19] == 0x46);
        VELK_FUZZ_CHECK((data[20] & 2) != 0);
        VELK_FUZZ_CHECK(target.find('\0') == std::string::npos);
    }
    if (size > 0) {
        const std::string shorter = bytes.substr(0, size < 76 ? size - 1 : 75);
        VELK_FUZZ_CHECK(aircraft::ReadShellLinkTarget(shorter).empty());
    }
    return 0;
}
