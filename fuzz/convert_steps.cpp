// Logs kept in UTF-8 or EUC-JP converted to CP932 in steps of 64 bytes, against the same logs
// converted one character at a time.
//
// Input: a control byte, then the log. The control byte chooses the encoding (bit 0: UTF-8 or
// EUC-JP), how much is read from the log at a time (bits 1-3) and how much the reader takes at a
// time (bits 4-6). The log is given through a file in memory, as a log file would be.
//
// Checks: both ways give the same CP932 bytes, the same counts of 〓 of each kind (characters
// without a CP932 form, invalid sequences) and the same places of the first of each. Where the
// processor has no steps, both ways are the one-by-one walk and the harness checks only that it
// ends.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/log_source.h"
#include "fuzz/fuzz_check.h"

namespace {

struct TConverted {
    std::string bytes;
    engine::TLogReading reading;
    uint64_t firstNoFormAt = 0, firstInvalidAt = 0;
};

TConverted Convert(int fd, engine::TInputEncoding encoding, size_t block, size_t room, bool steps) {
    VELK_FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    engine::TLogSource source(fd, "log", encoding, block);
    source.UseSteps(steps);
    TConverted c;
    std::vector<char> buffer(room);
    while (const size_t n = source.Read(buffer.data(), buffer.size()))
        c.bytes.append(buffer.data(), n);
    c.reading = source.Reading();
    c.firstNoFormAt = source.FirstNoFormAt();
    c.firstInvalidAt = source.FirstInvalidAt();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned control = data[0];
    const std::string_view log = velk_fuzz::Bytes(data + 1, size - 1);
    const auto encoding =
        (control & 1) != 0 ? engine::TInputEncoding::Utf8 : engine::TInputEncoding::EucJp;
    static const size_t kBlocks[] = {1, 3, 64, 65, 66, 130, 1000, 1 << 16};
    static const size_t kRooms[] = {1, 7, 128, 200, 4096, 4097, 10000, 1 << 16};
    const size_t block = kBlocks[control >> 1 & 7], room = kRooms[control >> 4 & 7];
    const int fd = ::memfd_create("log", 0);
    VELK_FUZZ_CHECK(fd >= 0);
    VELK_FUZZ_CHECK(::write(fd, log.data(), log.size()) == static_cast<ssize_t>(log.size()));
    const TConverted one = Convert(fd, encoding, block, room, false);
    const TConverted steps = Convert(fd, encoding, block, room, true);
    ::close(fd);
    VELK_FUZZ_CHECK(steps.bytes == one.bytes);
    VELK_FUZZ_CHECK(steps.reading.NoFormChars == one.reading.NoFormChars);
    VELK_FUZZ_CHECK(steps.reading.InvalidSequences == one.reading.InvalidSequences);
    VELK_FUZZ_CHECK(steps.firstNoFormAt == one.firstNoFormAt);
    VELK_FUZZ_CHECK(steps.firstInvalidAt == one.firstInvalidAt);
    return 0;
}
