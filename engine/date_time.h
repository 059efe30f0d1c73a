// Date-times as the system keeps them: a real number of days since 1899-12-30 00:00, the time of
// day being the fraction. Also the readers of the texts that become date-times or integers (log
// date stamps, period bounds) and the one date format of the report.
//
// Every value the engine builds holds whole minutes, and days + minutes / 1440 is compared and
// decoded exactly: bounds are whole days, and decoding rounds to the nearest minute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

using TDateTime = double;

// Whether y/m/d is a day of the Gregorian calendar (years 1 to 9999).
bool IsValidDate(int year, int month, int day);
// The day number of a valid date (1899-12-30 is 0).
int64_t DayNumber(int year, int month, int day);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute);
// The date of a day number.
void DecodeDayNumber(int64_t dayNumber, int& year, int& month, int& day);
// Whole minutes since 1899-12-30 00:00, rounded to the nearest minute as DecodeDateTime rounds.
int64_t MinuteNumber(TDateTime value);

// A period bound "yyyy/mm/dd" (four-digit year, one- or two-digit month and day, nothing else)
// as that day at 00:00. Raises EConvertError "'%s' は日付または時刻ではありません".
TDateTime StrToDate(const std::string& text);
// A decimal integer with an optional sign that fits 32 bits. Raises EConvertError
// "'%s' は整数ではありません".
int32_t StrToInt(const std::string& text);

// The stamp "YY/MM/DD HH:MM:00" built from a log's date line. Two-digit years 87-99 are
// 1987-1999 and 00-86 are 2000-2086: the service opened in 1987, so no log holds an earlier
// year, and the reading must not depend on the clock. Raises EConvertError with the stamp when
// the date or the time does not exist.
TDateTime LogStampToDateTime(std::string_view stamp);
// The whole-minute value read from "yyyy/mm/dd hh:mm:ss" (the top posts' starting date).
TDateTime StrToDateTime(std::string_view text);

// "yy/mm/dd hh:nn".
std::string FormatShortStamp(TDateTime value);

}  // namespace engine
