// The result view's lines and their two rules: no trailing blanks, one closing empty line.
#include "app/result_lines.h"

#include <utility>

#include "engine/saved_report.h"

namespace app {

void TResultLines::Clear() {
    lines_.clear();
}

void TResultLines::Append(std::string_view text) {
    if (text.find('\r') != std::string_view::npos) {
        // A line end closes its line: "a\r\n" is one part, as a text's lines are read.
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos) {
                Append(text.substr(start));
                return;
            }
            Append(text.substr(start, end - start));
            start = end + 1;
            if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
        }
        return;
    }
    std::string line(engine::TrimTrailingBlanks(text));
    if (lines_.empty() || !lines_.back().empty()) {
        // Empty, or rows assigned by hand: the closing empty line is made now.
        lines_.push_back(std::move(line));
        lines_.emplace_back();
        return;
    }
    lines_.insert(lines_.end() - 1, std::move(line));
}

void TResultLines::Assign(std::vector<std::string> lines) {
    for (std::string& line : lines) line.resize(engine::TrimTrailingBlanks(line).size());
    lines_ = std::move(lines);
}

std::string TResultLines::SavedBytes() const {
    std::string out;
    for (const std::string& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace app
