// Log bytes -> lines -> posts -> ranks -> report lines: the whole tally run, with the default
// quote pattern, both tally kinds and a period.
//
// Input: a control line, then the log. The control line runs to the first LF: its first byte
// chooses the tally kind (bits 0-1: by characters, by posts, -1, 7), the period (bits 2-3: none,
// dates, numbers, -1), whether the log is checked twice (bit 4) and the run's input encoding
// (bits 5-6: auto, CP932, UTF-8, EUC-JP); the rest is up to four
// period bounds separated by commas (date from, date to, number from, number to), each one given
// replacing a valid default. The log is written to a file, since the engine reads logs by path.
//
// Checks:
// - the reader gives exactly the lines that a plain split at CR LF, CR and LF gives, and the
//   count of each line's visible characters (both the block-wise and the byte-wise one) is the
//   one a plain walk by the rules gives; so does the streaming reader with each line's count,
//   with every scanner variant the processor runs, blocks small enough to split anything (one
//   size per input), and with and without its reader thread; keeping only a few bytes of each
//   line (one length per input), it gives each line's head with the count of the whole line;
//   its batch hook hears a count of bytes read that never goes back and ends at the log's size;
// - read as UTF-8, as EUC-JP and recognised, the log gives the same lines, counts and reading
//   (the encoding, what became 〓 and the line of the first) whatever the block size, with or
//   without the reader thread, and keeping a few bytes of each line, and every line of it is
//   CP932 that shows as it was converted (Cp932ToUtf8 of a line holds no U+FFFD that a 〓 does
//   not stand for); UTF-8 that iconv takes whole reads as Utf8ToCp932 converts it; a log
//   recognised as CP932 reads as it is;
// - a header's title counts as much as the line less the part before the title (what the post
//   builder takes when the reader kept only the line's head);
// - a run either writes a report or raises EConvertError (a bad date in the log or an
//   unreadable bound), or, recognising a log that starts with a UTF-16 byte order mark,
//   EReadError saying so, as the recognising reader does; nothing else may escape;
// - the streamed run (MakeMesCount) and a run over the whole post list (MakeMesListNew,
//   MakeRank, SortRank, WriteReport) give the same lines, or the same message;
// - the report has its frame: title, rules, column header, one line of at least 77 bytes per
//   member (76 for a member without counted characters), totals naming the member count, the
//   two top post lines;
// - the run's result prints that report; its days, weekday-hour cells and files each add up to
//   the members' totals, and each member's months to the member's figures; its CSV has a row per
//   member, its JSON parses back with every member, and its HTML holds no byte that XML cannot
//   carry and no script; a run that tells its progress gives the same result, and tells every
//   byte of its logs by the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/log_encoding.h"
#include "engine/post_records.h"
#include "engine/ranking.h"
#include "engine/report.h"
#include "engine/tally_run.h"
#include "engine/text_reader.h"
#include "engine/texts.h"
#include "exports/csv_export.h"
#include "exports/html_export.h"
#include "exports/json_export.h"
#include "fuzz/fuzz_check.h"
#include "regex/awkstr.h"
#include "sjis/convert.h"

namespace {

class AwkQuoteMatcher : public engine::TQuoteMatcher {
public:
    explicit AwkQuoteMatcher(const TAWKStr& awk) : awk_(awk) {}
    int32_t Match(std::string_view line) const override { return awk_.Match(line); }

private:
    const TAWKStr& awk_;
};

std::string g_path;
const TAWKStr* g_awk = nullptr;

void RemoveLog() {
    if (!g_path.empty()) ::unlink(g_path.c_str());
}

void WriteLog(std::string_view bytes) {
    FILE* f = std::fopen(g_path.c_str(), "wb");
    VELK_FUZZ_CHECK(f != nullptr);
    // An input without a control line's LF leaves the log a null-data view, which fwrite may
    // not be given even for no bytes.
    if (!bytes.empty())
        VELK_FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    VELK_FUZZ_CHECK(std::fclose(f) == 0);
}

// The lines of a log as the reader must cut them.
std::vector<std::string_view> SplitLines(std::string_view b) {
    std::vector<std::string_view> out;
    size_t start = 0, i = 0;
    while (i < b.size()) {
        if (b[i] == '\r' || b[i] == '\n') {
            out.push_back(b.substr(start, i - start));
            i += (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < b.size()) out.push_back(b.substr(start));
    return out;
}

// The count of a line's visible characters, byte by byte as the rules read: a byte up to 0x20
// counts nothing; 0x21-0x5F, 0x61-0x7E and 0xA1-0xDF count one; any other byte takes the next
// one with it (none at the end of the line) and the pair counts one when it sorts after the
// full-width space 0x81 0x40.
int32_t CountVisible(std::string_view line) {
    int32_t count = 0;
    for (size_t i = 0; i < line.size();) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        if (b <= 0x20) {
            i += 1;
        } else if ((b <= 0x5F) || (b >= 0x61 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) {
            count += 1;
            i += 1;
        } else {
            const int second = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : -1;
            count += (b > 0x81 || (b == 0x81 && second > 0x40)) ? 1 : 0;
            i += 2;
        }
    }
    return count;
}

struct Streamed {
    std::vector<std::string> lines;
    std::vector<int64_t> chars;
    engine::TLogReading reading;
    bool operator==(const Streamed&) const = default;
};

Streamed StreamAs(engine::TInputEncoding encoding, size_t block, bool threaded,
                  size_t keep = engine::kLineKeep) {
    engine::TLogStream stream(
        g_path, block, engine::BestScanKind(),
        threaded ? engine::TLogStream::TThreads::Two : engine::TLogStream::TThreads::One, nullptr,
        keep, encoding);
    Streamed s;
    std::string_view line;
    int64_t chars = 0;
    while (stream.Next(line, chars)) {
        s.lines.emplace_back(line);
        s.chars.push_back(chars);
    }
    s.reading = stream.Reading();
    return s;
}

bool StartsUtf16(std::string_view log) {
    return log.starts_with("\xFF\xFE") || log.starts_with("\xFE\xFF");
}

// Whether reading raised the UTF-16 refusal.
template <class Read>
bool RefusedAsUtf16(Read read) {
    try {
        read();
    } catch (const engine::EReadError& e) {
        return e.Format == engine::text::LogIsUtf16() && e.Path == g_path;
    }
    return false;
}

void CheckConversions(std::string_view log, size_t size) {
    constexpr size_t kBlocks[] = {1, 3, 7, 64};
    const size_t block = kBlocks[size % std::size(kBlocks)];
    for (const engine::TInputEncoding encoding :
         {engine::TInputEncoding::Auto, engine::TInputEncoding::Utf8,
          engine::TInputEncoding::EucJp}) {
        if (encoding == engine::TInputEncoding::Auto && StartsUtf16(log)) {
            VELK_FUZZ_CHECK(
                RefusedAsUtf16([] { StreamAs(engine::TInputEncoding::Auto, 1 << 20, false); }));
            VELK_FUZZ_CHECK(RefusedAsUtf16(
                [block] { StreamAs(engine::TInputEncoding::Auto, block, block % 2 == 1); }));
            continue;
        }
        const Streamed whole = StreamAs(encoding, 1 << 20, false);
        VELK_FUZZ_CHECK(StreamAs(encoding, block, block % 2 == 1) == whole);
        // Lines kept to a few bytes: the same counts, and the first 〓 in the same lines.
        const size_t keep = size % 13;
        const Streamed heads = StreamAs(encoding, block, block % 2 == 0, keep);
        VELK_FUZZ_CHECK(heads.reading == whole.reading && heads.chars == whole.chars &&
                        heads.lines.size() == whole.lines.size());
        for (size_t i = 0; i < heads.lines.size(); ++i)
            VELK_FUZZ_CHECK(heads.lines[i] == whole.lines[i].substr(0, keep));
        const engine::TLogReading& r = whole.reading;
        VELK_FUZZ_CHECK(r.Given == (encoding != engine::TInputEncoding::Auto));
        VELK_FUZZ_CHECK((r.NoFormChars == 0) == (r.FirstNoFormLine == 0));
        VELK_FUZZ_CHECK((r.InvalidSequences == 0) == (r.FirstInvalidLine == 0));
        VELK_FUZZ_CHECK(r.FirstNoFormLine <= static_cast<int64_t>(whole.lines.size()));
        VELK_FUZZ_CHECK(r.FirstInvalidLine <= static_cast<int64_t>(whole.lines.size()));
        if (r.Encoding == engine::TLogEncoding::Cp932) {
            VELK_FUZZ_CHECK(encoding == engine::TInputEncoding::Auto && !r.Bom &&
                            r.NoFormChars == 0 && r.InvalidSequences == 0);
            const std::vector<std::string_view> expected = SplitLines(log);
            VELK_FUZZ_CHECK(whole.lines.size() == expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                VELK_FUZZ_CHECK(whole.lines[i] == expected[i]);
            continue;
        }
        // Converted lines are CP932 characters throughout: a 〓 for what had none.
        int64_t getas = 0;
        for (size_t i = 0; i < whole.lines.size(); ++i) {
            const std::string& line = whole.lines[i];
            VELK_FUZZ_CHECK(whole.chars[i] == CountVisible(line));
            for (size_t k = 0; k < line.size();) {
                bool isChar = false;
                const size_t len = sjis::ReadCp932Code(line, k, isChar);
                VELK_FUZZ_CHECK(isChar || line[k] == '\0' ||
                                static_cast<unsigned char>(line[k]) < 0x80);
                getas += line.compare(k, len, engine::kGetaMark) == 0;
                k += len;
            }
        }
        VELK_FUZZ_CHECK(getas >= r.NoFormChars + r.InvalidSequences);
        if (r.Encoding == engine::TLogEncoding::Utf8 && r.InvalidSequences == 0 &&
            r.NoFormChars == 0) {
            std::string_view content = log;
            if (r.Bom) content.remove_prefix(engine::kUtf8Bom.size());
            try {
                const std::string converted = sjis::Utf8ToCp932(content);
                const std::vector<std::string_view> expected = SplitLines(converted);
                VELK_FUZZ_CHECK(whole.lines.size() == expected.size());
                for (size_t i = 0; i < expected.size(); ++i)
                    VELK_FUZZ_CHECK(whole.lines[i] == expected[i]);
            } catch (const sjis::EConvertError&) {
                // U+FFFD among them: it has no CP932 form, so the stream could not have been clean.
                VELK_FUZZ_CHECK(false);
            }
        }
    }
}

struct Outcome {
    bool ok = false;
    bool utf16 = false;  // refused as UTF-16
    std::vector<std::string> lines;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

template <class Run>
Outcome Capture(Run run) {
    Outcome o;
    try {
        run([&o](const std::string& line) { o.lines.push_back(line); });
        o.ok = true;
    } catch (const engine::EConvertError& e) {
        o.lines.clear();
        o.error = e.Message();
    } catch (const engine::EReadError& e) {
        // Only the UTF-16 refusal: any other read failure of the fuzzer's own file escapes.
        if (e.Format != engine::text::LogIsUtf16()) throw;
        o.lines.clear();
        o.error = e.Message();
        o.utf16 = true;
    }
    return o;
}

bool StartsWith(const std::string& s, const std::string& head) {
    return s.compare(0, head.size(), head) == 0;
}

void CheckFrame(const engine::TallyRequest& request, const std::vector<std::string>& lines) {
    namespace text = engine::text;
    VELK_FUZZ_CHECK(lines.size() >= 10);
    const size_t members = lines.size() - 10;
    const bool byChars = request.TallyKind == engine::ByChars;
    VELK_FUZZ_CHECK(lines[0] == (byChars ? text::TitleByChars() : text::TitleByPosts()));
    VELK_FUZZ_CHECK(lines[1] == text::RuleEquals());
    VELK_FUZZ_CHECK(lines[2] == (byChars ? text::ColumnsByChars() : text::ColumnsByPosts()));
    VELK_FUZZ_CHECK(lines[3] == text::RuleStarHyphens());
    for (size_t i = 0; i < members; ++i) {
        // A member without counted characters shows the ratio as "00.00", a byte short of
        // "%5.2f%%".
        const std::string& line = lines[4 + i];
        const bool noRatio = line.size() >= 5 && line.compare(line.size() - 5, 5, "00.00") == 0;
        VELK_FUZZ_CHECK(line.size() >= (noRatio ? 76u : 77u));
    }
    VELK_FUZZ_CHECK(lines[4 + members] == text::RuleHyphens());
    const std::string& totals = lines[5 + members];
    VELK_FUZZ_CHECK(StartsWith(totals, text::TotalsHead()));
    const std::string count = engine::FormatComma(static_cast<int64_t>(members));
    const size_t head = text::TotalsHead().size();
    if (count.size() <= 7)
        VELK_FUZZ_CHECK(totals.compare(head, 7, std::string(7 - count.size(), ' ') + count) == 0);
    VELK_FUZZ_CHECK(lines[6 + members] == text::RuleStarHyphens());
    VELK_FUZZ_CHECK(StartsWith(lines[7 + members], text::TopCharsHead()));
    VELK_FUZZ_CHECK(StartsWith(lines[8 + members], text::TopQuotedHead()));
    VELK_FUZZ_CHECK(lines[9 + members] == text::RuleEquals());
}

void CheckResult(const engine::TTallyResult& r, const std::vector<std::string>& report) {
    std::vector<std::string> printed;
    engine::WriteReport(r, [&](const std::string& line) { printed.push_back(line); });
    VELK_FUZZ_CHECK(printed == report);

    engine::TCounts members, days, weekHours, files;
    VELK_FUZZ_CHECK(r.Times.size() == r.Members.size());
    for (size_t i = 0; i < r.Members.size(); ++i) {
        const engine::RankRecord& m = r.Members[i];
        members.Posts += m.Posts;
        members.QuotedChars += m.QuotedChars;
        members.OwnChars += m.TotalChars - m.QuotedChars;
        engine::TCounts months;
        for (const engine::TMonthCounts& c : r.Times[i].Months) months.Add(c.Counts);
        VELK_FUZZ_CHECK(months.Posts == m.Posts && months.TotalChars() == m.TotalChars &&
                        months.QuotedChars == m.QuotedChars);
        VELK_FUZZ_CHECK(r.Times[i].First.Posted <= r.Times[i].Last.Posted);
    }
    for (const engine::TDayCounts& d : r.Days) days.Add(d.Counts);
    for (const auto& row : r.WeekHours)
        for (const engine::TCounts& c : row) weekHours.Add(c);
    for (const engine::TCounts& c : r.Files) files.Add(c);
    VELK_FUZZ_CHECK(members == r.Totals && days == r.Totals && weekHours == r.Totals &&
                    files == r.Totals);

    // Handles hold no CR or LF (lines are cut there), so the CSV has a line per row.
    const std::string csv = exports::CsvExport(r, exports::TCsvEncoding::Cp932);
    size_t rows = 0;
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
        ++rows;
    VELK_FUZZ_CHECK(rows == r.Members.size() + 1);
    const nlohmann::json json = nlohmann::json::parse(exports::JsonExport(r));
    VELK_FUZZ_CHECK(json["members"].size() == r.Members.size());
    const std::string html = exports::HtmlExport(r);
    for (unsigned char c : html) VELK_FUZZ_CHECK(c >= 0x20 || c == '\n' || c == '\t' || c == '\r');
    VELK_FUZZ_CHECK(html.find("<script") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    g_path =
        std::string(dir ? dir : "/tmp") + "/velk-fuzz-tally-" + std::to_string(::getpid()) + ".log";
    std::atexit(RemoveLog);
    static TAWKStr awk;
    awk.SetRegExp(sjis::Cp932("^[ 　]*[>|＞｜》〉≫].*$"));
    g_awk = &awk;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view control, log;
    velk_fuzz::SplitAt(velk_fuzz::Bytes(data, size), '\n', control, log);
    const uint8_t switches = control.empty() ? 0 : static_cast<uint8_t>(control[0]);
    if (!control.empty()) control.remove_prefix(1);

    static const int32_t kKinds[] = {engine::ByChars, engine::ByPosts, -1, 7};
    static const int32_t kModes[] = {engine::PeriodNone, engine::PeriodDate, engine::PeriodNumber,
                                     -1};
    const AwkQuoteMatcher matcher(*g_awk);
    engine::TallyRequest request;
    request.TallyKind = kKinds[switches & 3];
    request.PeriodMode = kModes[(switches >> 2) & 3];
    request.DateFrom = "1987/04/01";
    request.DateTo = "2086/12/31";
    request.NumberFrom = "00001";
    request.NumberTo = "65000";
    std::string* const bounds[] = {&request.DateFrom, &request.DateTo, &request.NumberFrom,
                                   &request.NumberTo};
    const std::vector<std::string_view> given = velk_fuzz::SplitAll(control, ',');
    for (size_t i = 0; i < given.size() && i < 4 && !control.empty(); ++i)
        bounds[i]->assign(given[i]);
    request.CheckedFiles.assign((switches & 16) ? 2 : 1, g_path);
    request.QuoteMatcher = &matcher;
    static const engine::TInputEncoding kEncodings[] = {
        engine::TInputEncoding::Auto, engine::TInputEncoding::Cp932, engine::TInputEncoding::Utf8,
        engine::TInputEncoding::EucJp};
    request.InputEncoding = kEncodings[(switches >> 5) & 3];

    WriteLog(log);
    engine::TTextLines read;
    engine::LoadTextLines(g_path, read);
    VELK_FUZZ_CHECK(read.Bytes() == log);
    const std::vector<std::string_view> cut = read.ToVector(), expected = SplitLines(log);
    VELK_FUZZ_CHECK(cut == expected);
    VELK_FUZZ_CHECK(read.Count() == expected.size());
    for (std::string_view line : cut) {
        const int32_t visible = CountVisible(line);
        VELK_FUZZ_CHECK(engine::CountChars(line) == visible);
        VELK_FUZZ_CHECK(engine::CountCharsBytewise(line) == visible);
        const bool isLong = engine::IsLongHeader(line);
        if (isLong || engine::IsShortHeader(line)) {
            const std::string_view title =
                isLong ? engine::ParseLongHeader(line).Title : engine::ParseShortHeader(line).Title;
            const size_t titleAt = static_cast<size_t>(title.data() - line.data());
            VELK_FUZZ_CHECK(visible - CountVisible(line.substr(0, titleAt)) == CountVisible(title));
        }
    }
    for (engine::TScanKind kind : engine::kScanKinds) {
        if (!engine::ScanKindAvailable(kind)) continue;
        // One block size per input, chosen by its size: the corpus covers them all, and each
        // input stays cheap enough to replay in every test run.
        constexpr size_t kBlocks[] = {1, 7, 64, 65, 4096};
        {
            const size_t block = kBlocks[size % std::size(kBlocks)];
            engine::TLogStream stream(
                g_path, block, kind,
                block % 2 ? engine::TLogStream::TThreads::Two : engine::TLogStream::TThreads::One);
            uint64_t told = 0;
            stream.OnBatch([&told, &log](uint64_t read) {
                VELK_FUZZ_CHECK(read >= told && read <= log.size());
                told = read;
            });
            std::string_view line;
            int64_t chars = 0;
            size_t i = 0;
            while (stream.Next(line, chars)) {
                VELK_FUZZ_CHECK(i < expected.size() && line == expected[i]);
                VELK_FUZZ_CHECK(chars == CountVisible(line));
                ++i;
            }
            VELK_FUZZ_CHECK(i == expected.size());
            VELK_FUZZ_CHECK(told == log.size());
        }
        {
            const size_t block = kBlocks[(size / 5) % std::size(kBlocks)];
            const size_t keep = size % 97;
            engine::TLogStream stream(
                g_path, block, kind,
                block % 2 ? engine::TLogStream::TThreads::One : engine::TLogStream::TThreads::Two,
                nullptr, keep);
            std::string_view line;
            int64_t chars = 0;
            size_t i = 0;
            while (stream.Next(line, chars)) {
                VELK_FUZZ_CHECK(i < expected.size() && line == expected[i].substr(0, keep));
                VELK_FUZZ_CHECK(chars == CountVisible(expected[i]));
                ++i;
            }
            VELK_FUZZ_CHECK(i == expected.size());
        }
    }

    CheckConversions(log, size);

    const Outcome streamed = Capture(
        [&](const engine::ReportReceiver& receiver) { engine::MakeMesCount(request, receiver); });
    const Outcome listed = Capture([&](const engine::ReportReceiver& receiver) {
        engine::MesList posts;
        for (const std::string& path : request.CheckedFiles)
            engine::MakeMesListNew(request.QuoteMatcher, posts, path, request.InputEncoding);
        engine::RankList ranks;
        engine::MesRecord topChar = engine::StartingTopPost(), topQuote = engine::StartingTopPost();
        engine::MakeRank(request, posts, ranks, topChar, topQuote);
        engine::SortRank(request, ranks);
        engine::WriteReport(request.TallyKind, ranks, topChar, topQuote, receiver);
    });
    VELK_FUZZ_CHECK(streamed == listed);
    VELK_FUZZ_CHECK(streamed.utf16 ==
                    (request.InputEncoding == engine::TInputEncoding::Auto && StartsUtf16(log)));
    if (streamed.ok) {
        CheckFrame(request, streamed.lines);
        uint64_t told = 0;
        engine::TRunControl control;
        control.Progress = [&told](uint64_t read) {
            VELK_FUZZ_CHECK(read >= told);
            told = read;
        };
        CheckResult(engine::MakeTallyResult(request, control), streamed.lines);
        VELK_FUZZ_CHECK(told == log.size() * request.CheckedFiles.size());
    }
    return 0;
}
