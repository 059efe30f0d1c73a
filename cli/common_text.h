// Helpers shared by the command-line tools: text at the terminal edge and small parsers.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Parses a string of hexadecimal byte pairs ("3e20") into bytes; false if it is not one.
bool ParseHex(std::string_view hex, std::string& bytes);

// Messages carry paths and texts from logs and the command line: both print control bytes as
// `?` (sjis::Visible), so nothing there reaches the terminal as a control sequence.

// Writes a CP932 message to stderr as UTF-8 followed by a line end.
void PrintError(const std::string& cp932Message);
// Writes a UTF-8 message (or the file system's bytes) to stderr followed by a line end.
void PrintMessage(const std::string& message);

}  // namespace cli
