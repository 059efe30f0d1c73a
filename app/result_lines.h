// The result view's lines: CP932 byte strings without line ends, with the view's rules.
//
// Every line that enters loses its trailing bytes up to 0x20 except TAB. Once not empty, a list
// filled by appending ends in exactly one empty line after the last appended line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

class TResultLines {
public:
    void Clear();
    // Adds text as the last line before the closing empty line (creating it when the list was
    // empty). Text holding a CR is first split at CR LF, CR or LF and each part appended; a line
    // end closes its part, so "a\r\n" appends one line. Rows assigned by hand that do not end in
    // an empty line get the closing empty line after the appended one.
    void Append(std::string_view text);
    // Replaces every line (after hand edits in the view); each is trimmed. No closing empty line
    // is added: the lines are the view's rows as they stand.
    void Assign(std::vector<std::string> lines);

    const std::vector<std::string>& Lines() const { return lines_; }
    size_t LineCount() const { return lines_.size(); }
    // Each line + CR LF, the closing empty line included; no BOM.
    std::string SavedBytes() const;

private:
    std::vector<std::string> lines_;
};

}  // namespace app
