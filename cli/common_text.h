// Helpers shared by the command-line tools: text at the terminal edge and small parsers.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Parses a string of hexadecimal byte pairs ("3e20") into bytes; false if it is not one.
bool ParseHex(std::string_view hex, std::string& bytes);

// Writes a CP932 message to stderr as UTF-8 followed by a line end.
void PrintError(const std::string& cp932Message);

}  // namespace cli
