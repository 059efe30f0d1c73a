// The report as a saved file: what the window's save and velk-tally -o both write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Each line without its trailing bytes up to 0x20 (a TAB stops the trimming), each followed by
// CR LF, then one empty closing line: the bytes of a result view filled with these lines.
std::string SavedReport(const std::vector<std::string>& cp932Lines);

// Drops the trailing bytes up to 0x20 of one line, TAB excepted.
std::string_view TrimTrailingBlanks(std::string_view line);

}  // namespace engine
