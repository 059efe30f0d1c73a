// The generator of realistic conference-room logs behind velk-gen-log, also used by tests:
// Shift-JIS, CR LF, long headers, date lines, 3 to 40 body lines of Japanese text per post,
// about 15% of body lines quoted, a few thousand members, room lines, end marks and screen text
// between posts. The output depends only on the shape.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace bench {

struct TLogShape {
    // Written in blocks of a little over FlushBytes until at least this many bytes are written.
    unsigned long long Bytes = 0;
    unsigned Seed = 1998;
    size_t FlushBytes = size_t{1} << 20;
    // Posts follow each other by 1 to this many minutes. Months have 28 days.
    unsigned MaxGapMinutes = 50;
};

void GenerateLog(const TLogShape& shape, const std::function<void(const std::string&)>& write);

// CP932 text as EUC-JP, the way a Unix machine would have kept it (glibc's EUC-JP-MS, which holds
// every CP932 character); throws std::runtime_error when iconv cannot.
std::string ToEucJp(const std::string& cp932);

}  // namespace bench
