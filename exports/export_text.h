// The pieces every export writes the same way: log texts and paths as UTF-8, ISO dates, the
// quote ratio as a number, and the names that tell the request's log files apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/date_time.h"

namespace exports {

// A text from a log (CP932) as UTF-8, as the window shows it (sjis::Cp932ToUtf8): a code or byte
// without a character becomes U+FFFD, control bytes stay.
std::string LogText(std::string_view cp932);
// A path as the window shows it (sjis::PathToUtf8): each name as it is where it is UTF-8, else
// read as CP932.
std::string PathText(std::string_view bytes);
// JSON as the documents are dumped, with the C1 controls U+0080-U+009F escaped (\u0080) as
// those below U+0020 are: the same strings to a reader, and none that a terminal showing the
// document takes for CSI, OSC or ST (a log's name may hold them, as no log text does).
void EscapeC1Controls(std::string& json);
// A path cleaned by its names alone, no link followed: empty and "." names dropped, ".." takes
// the name before it away (at the root it stays there); "." for nothing left.
std::string CleanPath(std::string_view path);

// "yyyy-mm-dd" of a day number.
std::string IsoDate(int64_t dayNumber);
// "yyyy-mm-ddThh:mm" of a date-time.
std::string IsoMinute(engine::TDateTime value);
// "yyyy-mm" of a MonthIndex.
std::string IsoMonth(int32_t month);
// The day number of a date-time (rounded to its minute first, as the engine reads it).
int64_t DayOf(engine::TDateTime value);

// The quote ratio as the report rounds it, without the percent sign and the padding: "40.54",
// "0.00" when total is 0.
std::string RatioNumber(int64_t quoted, int64_t total);

// Short names for the request's files, in UTF-8: each file's own name, or more of its cleaned
// path (CleanPath) where two entries would read the same; the same path given twice (once
// cleaned) is numbered "(2)", "(3)".
std::vector<std::string> FileLabels(const std::vector<std::string>& paths);

}  // namespace exports
