// The period dialog's rules on plain values: steps, the typed post number, the range texts.
#include "app/period.h"

#include <cstdio>

#include "app/app_texts.h"
#include "engine/date_time.h"
#include "engine/texts.h"
#include "sjis/convert.h"
#include "sjis/error.h"

namespace app {
namespace {

VELK_CP932_TEXT(WaveDash, "\uFF5E")  // "～", 81 60

std::string FiveDigits(int64_t n) {
    char text[32];
    // Zero-pads to at least five digits, e.g. 201 gives "00201"; a longer value keeps all its
    // digits, and a negative one keeps its sign ahead of the zeros.
    std::snprintf(text, sizeof text, "%.5lld", static_cast<long long>(n));
    return text;
}

// Reads 1 to maxDigits decimal digits at text[pos], and no more digits after them.
bool ReadNumber(const std::string& text, size_t& pos, size_t minDigits, size_t maxDigits,
                int& out) {
    const size_t start = pos;
    out = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // A digit after maxDigits of them fails the read, so with 4 and 4 "12345" is rejected
        // rather than read as 1234.
        if (pos - start == maxDigits) return false;
        out = out * 10 + (text[pos++] - '0');
    }
    // Fewer than minDigits digits also fails, e.g. a three-digit year.
    return pos - start >= minDigits;
}

bool Expect(const std::string& text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// The date fields cannot show a year before 100, so such a date is not read: the dialog then
// opens with the default instead of silently moving it.
constexpr int kFirstYear = 100;

}  // namespace

void StepDatesForward(int64_t& from, int64_t& to) {
    // For 10 to 14 the span is 4, so forward gives 15 to 19 and back gives 5 to 9: the new range
    // touches the old one and has the same length.
    const int64_t span = to - from;
    from = to + 1;
    to = to + span + 1;
}

void StepDatesBack(int64_t& from, int64_t& to) {
    const int64_t span = to - from;
    to = from - 1;
    from = from - span - 1;
}

void StepNumbersForward(std::string& from, std::string& to) {
    const int64_t f = engine::StrToInt(from);
    const int64_t t = engine::StrToInt(to);
    const int64_t span = t - f;
    // "00101" to "00200" has a span of 99 and gives "00201" to "00300"; a to of 64998 or more pins
    // from at "64999", and an end of 65001 or more pins it at "65000".
    from = t >= 64998 ? "64999" : FiveDigits(t + 1);
    to = t + span + 1 >= 65001 ? "65000" : FiveDigits(t + span + 1);
}

void StepNumbersBack(std::string& from, std::string& to) {
    const int64_t f = engine::StrToInt(from);
    const int64_t t = engine::StrToInt(to);
    const int64_t span = t - f;
    // "00101" to "00200" gives "00001" to "00100"; a from of 2 or less pins to at "00002", and a
    // start of 0 or less becomes "00001".
    to = f <= 2 ? "00002" : FiveDigits(f - 1);
    from = f - span - 1 <= 0 ? "00001" : FiveDigits(f - span - 1);
}

std::string NormalizePostNumber(const std::string& text, const std::string& resetText) {
    std::string t = text;
    if (t.size() < 5) t.insert(0, 5 - t.size(), '0');
    // Blanks at the end move to the front as zeros, so "12" followed by three blanks becomes
    // "00012"; an all-blank text also ends, after five turns, as "00000".
    while (t[4] == ' ') {
        t.erase(4, 1);
        t.insert(0, 1, '0');
    }
    // Blanks left between digits then read as zeros, e.g. "1 2 3" gives "10203".
    for (size_t i = 0; i < 5; ++i)
        if (t[i] == ' ') t[i] = '0';
    const int32_t value = engine::StrToInt(t);
    if (value > 65000 || value < 0) return resetText;
    return t;
}

void ApplyNumberRange(std::string& from, std::string& to) {
    // Both texts are five digits here, so byte order matches numeric order; an equal start and end
    // also resets.
    if (from >= to) {
        from = "00001";
        to = "65000";
    }
}

std::string DateRangeText(const std::string& from, const std::string& to, bool spaced) {
    return spaced ? from + " " + WaveDash() + " " + to : from + WaveDash() + to;
}

std::string NumberRangeText(const std::string& from, const std::string& to, bool spaced) {
    return "#" + from + WaveDash() + (spaced ? " #" : "#") + to;
}

std::string FormatDay(int64_t day) {
    int y, m, d, h, mi;
    engine::DecodeDateTime(static_cast<engine::TDateTime>(day), y, m, d, h, mi);
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
    return text;
}

int64_t ParseDay(const std::string& text) {
    size_t pos = 0;
    int y, m, d;
    if (!ReadNumber(text, pos, 4, 4, y) || !Expect(text, pos, '/') ||
        !ReadNumber(text, pos, 1, 2, m) || !Expect(text, pos, '/') ||
        !ReadNumber(text, pos, 1, 2, d) || pos != text.size() || y < kFirstYear ||
        !engine::IsValidDate(y, m, d)) {
        throw EVelkError(engine::text::Substitute(text::NotADate(), text));
    }
    return engine::DayNumber(y, m, d);
}

}  // namespace app
