/*
 * Turns report lines into the bytes of a saved file: each line loses its trailing control bytes
 * and spaces (TAB excepted) and gets CR LF, then one empty closing line.
 */
#include "engine/saved_report.h"

namespace engine {

std::string_view TrimTrailingBlanks(std::string_view line) {
    size_t n = line.size();
    while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= 0x20 && line[n - 1] != '\t') --n;
    return line.substr(0, n);
}

std::string SavedReport(const std::vector<std::string>& cp932Lines) {
    std::string out;
    for (const std::string& line : cp932Lines) {
        out += TrimTrailingBlanks(line);
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

}  // namespace engine
