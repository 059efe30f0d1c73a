// The period dialog's rules, apart from its controls: stepping a range by its own length,
// normalising a typed post number, the OK rule for numbers and the two range texts.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Dates as day numbers (engine::DayNumber: 1899-12-30 is 0). The span is taken before either
// field changes.
void StepDatesForward(int64_t& from, int64_t& to);  // from = to + 1; to = to + span + 1
void StepDatesBack(int64_t& from, int64_t& to);     // to = from - 1; from = from - span - 1

// The two number fields' texts, read as decimal integers before either changes (raises
// engine::EConvertError "'%s' は整数ではありません" with the field's text when one does not read,
// and then changes neither); results written "%.5d", with the caps 64999/65000 forward and
// 00002/00001 back.
void StepNumbersForward(std::string& from, std::string& to);
void StepNumbersBack(std::string& from, std::string& to);

// A masked field's displayed text (blanks at empty positions, up to five characters) made into
// five digits: left-padded with "0" to five; while the fifth is a blank, it is dropped and a "0"
// put first; remaining blanks become "0"; a value above 65000 or below 0 gives resetText. Text
// that then does not read as an integer (only a field without its mask can give one) raises
// engine::EConvertError "'%s' は整数ではありません".
std::string NormalizePostNumber(const std::string& text, const std::string& resetText);

// After OK in number mode: a start not below the end (byte order) resets both to "00001" and
// "65000".
void ApplyNumberRange(std::string& from, std::string& to);

// The main window's range texts. spaced=false is the form shown after loading
// ("1987/04/01～1999/03/31", "#00001～#65000"); spaced=true the form after the dialog's OK
// ("1998/04/01 ～ 1998/04/30", "#00101～ #00200"). CP932.
std::string DateRangeText(const std::string& from, const std::string& to, bool spaced);
std::string NumberRangeText(const std::string& from, const std::string& to, bool spaced);

// "yyyy/mm/dd" of a day number, and back: a four-digit year, a one- or two-digit month and day
// and nothing else. A text that does not read as a date, or names a day before 0100/01/01 (a
// date field cannot show it), raises EVelkError "'%s' は日付ではありません".
std::string FormatDay(int64_t day);
int64_t ParseDay(const std::string& text);

}  // namespace app
