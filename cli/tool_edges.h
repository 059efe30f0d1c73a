// What the tools that run the engine (velk-tally, velk-posts) do at their edges: messages about
// files, how each log was read, the -o that would replace a log, the terminal's view of log text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.h"
#include "engine/log_encoding.h"

namespace cli {

// A CP932 file message ("%s" for the path) on standard error, the path as given (file names
// here are bytes of the file system, not CP932), its control bytes as '?'.
void PrintFileError(const std::string& cp932Format, const std::string& path);

engine::TInputEncoding InputEncodingOf(RunOptions::InputEncoding encoding);

// What the tools answer before a run: --version ("TOOL VERSION", status 0); no LOG (the system's
// message, 2); an -o FILE that is one of the logs, by device and inode, standard input too (a
// usage error, 2). Nothing when the run goes on.
std::optional<int> AnswerBeforeRun(const RunOptions& opt, const char* tool, const char* usage);

// How a log was read, on standard error as "TOOL: LOG: ...": always what became 〓, with verbose
// the encoding.
void PrintReading(const char* tool, const std::string& log, const engine::TLogReading& reading,
                  bool verbose);

// UTF-8 for a terminal: control characters (but TAB) as '?' (VisibleUtf8), so that a log's
// bytes or a log's name cannot move the cursor or retitle the window.
std::string TerminalText(std::string_view utf8);

// UTF-8 CSV for a terminal: control characters as '?' within its lines (VisibleUtf8, TAB too),
// the CR LF line ends kept.
std::string TerminalCsv(std::string_view csv);

// The columns a terminal gives UTF-8 text: two for wide and full-width characters, one for
// every other.
size_t TerminalWidth(std::string_view utf8);

}  // namespace cli
