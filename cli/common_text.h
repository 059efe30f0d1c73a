// Helpers shared by the command-line tools: text at the terminal edge and small parsers.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Parses a string of hexadecimal byte pairs ("3e20") into bytes; false if it is not one.
bool ParseHex(std::string_view hex, std::string& bytes);

// Messages carry paths and texts from logs and the command line: both print control characters
// as `?` (VisibleUtf8), so nothing there reaches the terminal as a control sequence.

// UTF-8 with its control characters as '?': the bytes below 0x20 (but TAB when keepTab) and 0x7F,
// and the C1 controls U+0080-U+009F (C2 80-C2 9F), which a terminal reading UTF-8 takes for
// CSI, OSC and ST as it takes ESC [ and ESC ]. A file's name may hold them where no log can: a
// log's text reaches UTF-8 only through CP932, which has none.
std::string VisibleUtf8(std::string_view text, bool keepTab = false);

// Writes a CP932 message to stderr as UTF-8 followed by a line end.
void PrintError(const std::string& cp932Message);
// Writes a UTF-8 message (or the file system's bytes) to stderr followed by a line end.
void PrintMessage(const std::string& message);

}  // namespace cli
