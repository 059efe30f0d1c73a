// Calendar arithmetic and the date, time and integer readers of the tally engine.
#include "engine/date_time.h"

#include <cmath>
#include <cstdio>

#include "engine/errors.h"
#include "engine/texts.h"

namespace engine {
namespace {

// Days from 1970-01-01 to y/m/d in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day at a year's end; e.g. 2000-03-01 gives y 2000,
    // doy 0, yoe 0, era 5, so 5 * 146097 + 0 - 719468 = 11017 days after 1970-01-01.
    y -= m <= 2;
    // Subtracting 399 before dividing rounds toward minus infinity, so years before 0 fall in the
    // right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The month is counted from March as 0; (153 * index + 2) / 5 is the number of days before
    // that month, e.g. index 1 (April) gives 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    // This is the inverse of DaysFromCivil: the shift counts days from 0000-03-01, so that eras
    // start in March.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking off the leap days the era has seen so far gives its year, 0 to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // The March-based month is turned back into January-based, and January and February belong to
    // the next year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Adding this turns days since 1970 into the system's day numbers, in which 1899-12-30 is 0.
constexpr int64_t kUnixDay = 25569;  // 1970-01-01 as a day number

[[noreturn]] void NotDate(std::string_view text) {
    throw EConvertError(text::Substitute(text::NotDateTime(), text));
}

// Reads 1 to maxDigits decimal digits at text[pos]; false if there are none or too many.
bool ReadNumber(std::string_view text, size_t& pos, size_t minDigits, size_t maxDigits, int& out) {
    // Reading stops after maxDigits, and a digit still following then fails the read, so "20241"
    // is refused as a four-digit year rather than split.
    const size_t start = pos;
    out = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < maxDigits) {
        out = out * 10 + (text[pos] - '0');
        ++pos;
    }
    const size_t n = pos - start;
    if (n < minDigits) return false;
    return pos == text.size() || text[pos] < '0' || text[pos] > '9';
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

int64_t DayNumber(int year, int month, int day) {
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute) {
    return static_cast<double>(DayNumber(year, month, day)) + (hour * 60 + minute) / 1440.0;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute) {
    // Rounding can reach a whole day, e.g. fraction 0.9999 gives 1439.86, which rounds to 1440;
    // that value is carried into the next day at 00:00.
    double whole = std::floor(value);
    int64_t minutes = std::llround((value - whole) * 1440.0);
    if (minutes >= 1440) {
        whole += 1;
        minutes -= 1440;
    }
    CivilFromDays(static_cast<int64_t>(whole) - kUnixDay, year, month, day);
    hour = static_cast<int>(minutes / 60);
    minute = static_cast<int>(minutes % 60);
}

void DecodeDayNumber(int64_t dayNumber, int& year, int& month, int& day) {
    CivilFromDays(dayNumber - kUnixDay, year, month, day);
}

int64_t MinuteNumber(TDateTime value) {
    const double whole = std::floor(value);
    // Rounding here matches DecodeDateTime, so a fraction that rounds to 1440 carries into the
    // next day on its own.
    return static_cast<int64_t>(whole) * 1440 + std::llround((value - whole) * 1440.0);
}

TDateTime StrToDate(const std::string& text) {
    std::string_view t = text;
    size_t pos = 0;
    int y, m, d;
    // A trailing character or an impossible day such as 2023/2/29 raises the same error.
    if (!ReadNumber(t, pos, 4, 4, y) || !Expect(t, pos, '/') || !ReadNumber(t, pos, 1, 2, m) ||
        !Expect(t, pos, '/') || !ReadNumber(t, pos, 1, 2, d) || pos != t.size() ||
        !IsValidDate(y, m, d)) {
        NotDate(text);
    }
    return static_cast<double>(DayNumber(y, m, d));
}

int32_t StrToInt(const std::string& text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    int64_t value = 0;
    const size_t digits = pos;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Stopping once past 2^31 keeps a long run of digits from overflowing; pos then stays
        // before the end, so the check below refuses the text.
        if (value > 2147483648LL) break;
    }
    // A minus sign allows 2147483648, so -2147483648 is accepted while +2147483648 is not.
    if (pos == digits || pos != text.size() || value > (negative ? 2147483648LL : 2147483647LL)) {
        throw EConvertError(text::Substitute(text::NotInteger(), text));
    }
    return static_cast<int32_t>(negative ? -value : value);
}

TDateTime LogStampToDateTime(std::string_view stamp) {
    // The date line's recogniser has checked every digit; only the values can be wrong.
    size_t pos = 0;
    int yy, mo, d, h, mi, s;
    if (!ReadNumber(stamp, pos, 2, 2, yy) || !Expect(stamp, pos, '/') ||
        !ReadNumber(stamp, pos, 2, 2, mo) || !Expect(stamp, pos, '/') ||
        !ReadNumber(stamp, pos, 2, 2, d) || !Expect(stamp, pos, ' ') ||
        !ReadNumber(stamp, pos, 2, 2, h) || !Expect(stamp, pos, ':') ||
        !ReadNumber(stamp, pos, 2, 2, mi) || !Expect(stamp, pos, ':') ||
        !ReadNumber(stamp, pos, 2, 2, s) || pos != stamp.size()) {
        NotDate(stamp);
    }
    // For example "86" becomes 2086 and "87" becomes 1987.
    const int year = yy >= 87 ? 1900 + yy : 2000 + yy;
    // Seconds are checked here but not kept: the value holds whole minutes.
    if (!IsValidDate(year, mo, d) || h > 23 || mi > 59 || s > 59) NotDate(stamp);
    return EncodeDateTime(year, mo, d, h, mi);
}

TDateTime StrToDateTime(std::string_view text) {
    size_t pos = 0;
    int y, mo, d, h, mi, s;
    if (!ReadNumber(text, pos, 4, 4, y) || !Expect(text, pos, '/') ||
        !ReadNumber(text, pos, 1, 2, mo) || !Expect(text, pos, '/') ||
        !ReadNumber(text, pos, 1, 2, d) || !Expect(text, pos, ' ') ||
        !ReadNumber(text, pos, 1, 2, h) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 1, 2, mi) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 1, 2, s) || pos != text.size() || !IsValidDate(y, mo, d) || h > 23 ||
        mi > 59 || s > 59) {
        NotDate(text);
    }
    return EncodeDateTime(y, mo, d, h, mi);
}

std::string FormatShortStamp(TDateTime value) {
    int y, mo, d, h, mi;
    DecodeDateTime(value, y, mo, d, h, mi);
    char buf[32];
    // The double modulo keeps the two-digit year in 0-99 even when the decoded year is negative.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d", ((y % 100) + 100) % 100, mo, d, h,
                  mi);
    return buf;
}

}  // namespace engine
