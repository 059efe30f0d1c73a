// Report lines, byte for byte.
#include "engine/report.h"

#include <string_view>

#include "engine/texts.h"

namespace engine {
namespace {

// printf's "%*s" and "%-*s" on bytes (a text may hold NUL, so printf itself is not used).
std::string Right(std::string_view s, size_t width) {
    // Pads on the left up to width; a text already at or past width comes back whole, never cut,
    // so Right("42", 4) is "  42" and Right("12345", 4) is "12345".
    std::string out;
    if (s.size() < width) out.assign(width - s.size(), ' ');
    out.append(s);
    return out;
}

std::string Left(std::string_view s, size_t width) {
    std::string out(s);
    if (s.size() < width) out.append(width - s.size(), ' ');
    return out;
}

std::string Int(int64_t v, size_t width) {
    return Right(std::to_string(v), width);
}

// "%.5d": at least five digits, zero-padded.
std::string Zero5(int32_t v) {
    // Negated through int64_t so INT32_MIN has a positive form; the sign goes before the zeros, so
    // -42 gives "-00042".
    std::string digits = std::to_string(v < 0 ? -static_cast<int64_t>(v) : v);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

std::string Comma(int64_t v, size_t width) {
    return Right(FormatComma(v), width);
}

bool IsByChars(int32_t tallyKind) {
    return tallyKind == ByChars;
}

// Builds the line as head text, five-digit number, room in brackets, time, ID in 8, handle in 16,
// then the count in 6 with commas and the unit.
std::string TopLine(const std::string& head, const MesRecord& post, int64_t count) {
    std::string line = head;
    line += Zero5(post.Number);
    line += '(';
    line += Int(post.RoomNo, 2);
    line += ')';
    line += FormatShortStamp(post.Posted);
    line += ' ';
    line += Right(post.ID, 8);
    line += ' ';
    line += Left(post.Handle, 16);
    line += Comma(count, 6);
    line += text::CharsUnit();
    return line;
}

}  // namespace

std::string FormatComma(int64_t value) {
    const bool negative = value < 0;
    // value + 1 negated always fits in int64_t, so the magnitude is reached in unsigned arithmetic
    // even for INT64_MIN; -1234 gives 1233 + 1 = 1234.
    const std::string digits = std::to_string(negative ? -(value + 1) + 1ULL : value + 0ULL);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative) out += '-';
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits from it to the end:
        // "1234567" gets one before index 1 and one before index 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string QuoteRatioText(int64_t quoted, int64_t total) {
    if (total == 0) return "00.00";
    // Hundredths of a percent, quoted * 10000 / total with an exact half rounding up; counts are
    // never negative.
    const unsigned __int128 h =
        (static_cast<unsigned __int128>(quoted) * 20000 + static_cast<uint64_t>(total)) /
        (static_cast<unsigned __int128>(total) * 2);
    // For 2 of 3, h is 40003 / 6 = 6667, which prints as "66.67".
    const unsigned frac = static_cast<unsigned>(h % 100);
    std::string number = std::to_string(static_cast<unsigned long long>(h / 100));
    number += '.';
    number += static_cast<char>('0' + frac / 10);
    number += static_cast<char>('0' + frac % 10);
    // A ratio under 10 is padded, as " 5.00%"; 100.00 takes six bytes and is written whole.
    return Right(number, 5) + '%';
}

std::string MemberLine(int32_t tallyKind, const RankRecord& m) {
    const bool byChars = IsByChars(tallyKind);
    // Room for the whole line at once: thousands of lines, each grown piece by piece otherwise.
    std::string line;
    line.reserve(96);
    line += Int(byChars ? m.CharRank : m.MesRank, 4);
    line += ' ';
    line += Right(m.ID, 8);
    line += ' ';
    line += Left(m.Handle, 16);
    line += ' ';
    const int64_t average = static_cast<int64_t>(m.Average);  // toward zero
    // count(rank) and the like, appended piece by piece.
    const auto counted = [&](int64_t count, size_t width, int32_t rank, std::string_view after) {
        line += Comma(count, width);
        line += '(';
        line += Int(rank, 4);
        line += ')';
        line += after;
    };
    // Either order takes 40 bytes after the 31 of rank, ID and handle. By posts, the characters'
    // bracket has no space after it and the average is one wider. So the ratio's six bytes end
    // each line at 77.
    if (byChars) {
        line += Comma(m.TotalChars, 12);
        line += ' ';
        counted(m.Posts, 7, m.MesRank, " ");
        counted(average, 6, m.AveRank, " ");
    } else {
        line += Comma(m.Posts, 7);
        line += ' ';
        counted(m.TotalChars, 12, m.CharRank, "");
        counted(average, 7, m.AveRank, " ");
    }
    line += QuoteRatioText(m.QuotedChars, m.TotalChars);
    return line;
}

std::string TotalsLine(int32_t tallyKind, const RankList& list) {
    int64_t total = 0, posts = 0, quoted = 0;
    for (const RankRecord& m : list) {
        total += m.TotalChars;
        posts += m.Posts;
        quoted += m.QuotedChars;
    }
    // Integer division, truncating; no posts gives 0 rather than dividing by zero.
    const int64_t average = posts == 0 ? 0 : total / posts;
    std::string line = text::TotalsHead() + Comma(static_cast<int64_t>(list.size()), 7) +
                       text::TotalsPersons() + std::string(17, ' ');
    if (IsByChars(tallyKind)) {
        line += Comma(total, 12) + ' ' + Comma(posts, 7);
    } else {
        line += Comma(posts, 7) + ' ' + Comma(total, 12);
    }
    // The blanks stand where member lines hold their rank brackets, so the average and the ratio
    // end in the member lines' columns.
    line += std::string(6, ' ') + Comma(average, 7) + std::string(7, ' ');
    line += QuoteRatioText(quoted, total);
    return line;
}

std::string TopCharLine(const MesRecord& post) {
    return TopLine(text::TopCharsHead(), post, post.TotalChars);
}

std::string TopQuoteLine(const MesRecord& post) {
    return TopLine(text::TopQuotedHead(), post, post.QuotedChars);
}

// Each line goes to the receiver as soon as it is built, and none is kept here; the tally kind
// picks the title and the column headings.
void WriteReport(int32_t tallyKind, const RankList& list, const MesRecord& topCharMes,
                 const MesRecord& topQuoteMes, const ReportReceiver& receiver) {
    const bool byChars = IsByChars(tallyKind);
    receiver(byChars ? text::TitleByChars() : text::TitleByPosts());
    receiver(text::RuleEquals());
    receiver(byChars ? text::ColumnsByChars() : text::ColumnsByPosts());
    receiver(text::RuleStarHyphens());
    // One line per member in list order; an empty list still gets the headings, a totals line of
    // zero counts and the record posts.
    for (const RankRecord& m : list) receiver(MemberLine(tallyKind, m));
    receiver(text::RuleHyphens());
    receiver(TotalsLine(tallyKind, list));
    receiver(text::RuleStarHyphens());
    receiver(TopCharLine(topCharMes));
    receiver(TopQuoteLine(topQuoteMes));
    receiver(text::RuleEquals());
}

void WriteReport(const TTallyResult& result, const ReportReceiver& receiver) {
    WriteReport(result.Request.TallyKind, result.Members, result.TopCharMes, result.TopQuoteMes,
                receiver);
}

}  // namespace engine
