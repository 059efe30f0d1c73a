// What the tools that run the engine (velk-tally, velk-posts) do at their edges: messages about
// files, how each log was read, the -o that would replace a log, the terminal's view of log text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/tally_options.h"
#include "engine/log_encoding.h"

namespace cli {

// A CP932 file message ("%s" for the path) on standard error, the path as given (file names
// here are bytes of the file system, not CP932), its control bytes as '?'.
void PrintFileError(const std::string& cp932Format, const std::string& path);

engine::TInputEncoding InputEncodingOf(TallyOptions::InputEncoding encoding);

// The log that is the very file output names (by device and inode; "standard input" for the
// entry stdinLog), or empty.
std::string LogThatIsOutput(const std::string& output, const std::vector<std::string>& logs,
                            int stdinLog);

// How a log was read, on standard error as "TOOL: LOG: ...": always what became 〓, with verbose
// the encoding.
void PrintReading(const char* tool, const std::string& log, const engine::TLogReading& reading,
                  bool verbose);

// UTF-8 for a terminal: control bytes (but TAB) as '?', so that a log's bytes cannot move the
// cursor or retitle the window.
std::string TerminalText(std::string_view utf8);

// The columns a terminal gives UTF-8 text: two for wide and full-width characters, one for
// every other.
size_t TerminalWidth(std::string_view utf8);

}  // namespace cli
