// Logs stored in UTF-8 or EUC-JP: which encoding a log is recognised as, how it is converted to
// CP932 as it streams (characters without a CP932 form, invalid sequences, block boundaries,
// the line keep), and that the tally of a converted log is the tally of its CP932 original.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "engine/convert_steps.h"
#include "engine/errors.h"
#include "engine/log_encoding.h"
#include "engine/log_source.h"
#include "engine/report.h"
#include "engine/tally_run.h"
#include "engine/text_reader.h"
#include "engine/texts.h"
#include "engine_test_util.h"

namespace {

using engine::TInputEncoding;
using engine::TLogEncoding;
using engine::TLogReading;
using namespace engine_test;
using bench::ToEucJp;

std::string Utf8(const std::string& cp932) {
    return sjis::Cp932ToUtf8(cp932);
}

std::string CrLfToLf(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

struct Streamed {
    std::string bytes;  // the lines, each followed by LF
    std::vector<int64_t> chars;
    TLogReading reading;
};

Streamed Stream(const std::string& path, TInputEncoding encoding, size_t block = 1 << 20,
                size_t keep = engine::kLineKeep,
                engine::TLogStream::TThreads threads = engine::TLogStream::TThreads::One) {
    engine::TLogStream log(path, block, engine::BestScanKind(), threads, nullptr, keep, encoding);
    Streamed s;
    std::string_view line;
    int64_t chars = 0;
    while (log.Next(line, chars)) {
        s.bytes.append(line);
        s.bytes += '\n';
        s.chars.push_back(chars);
    }
    s.reading = log.Reading();
    return s;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string Ascii(size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += "plain ascii text, line after line\r\n";
    return s;
}

// Cases of recognition, each written as a file and read with auto recognition.
TEST(LogEncoding, RecognitionCases) {
    const std::string kanaLine = J("ｺﾝﾆﾁﾊ ｵﾂｶﾚｻﾏﾃﾞｼﾀ ﾃｽﾄ\r\n");
    const std::string japanese = J("会議室の発言です。今日はいい天気でした。\r\n");
    const std::string japaneseUtf8 = "会議室の発言です。今日はいい天気でした。\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        TLogEncoding encoding;
        bool bom;
    };
    const Case cases[] = {
        {"empty", "", TLogEncoding::Cp932, false},
        {"ASCII only", Ascii(3000), TLogEncoding::Cp932, false},
        {"half-width kana only (valid EUC-JP too)", "abc " + kanaLine + kanaLine,
         TLogEncoding::Cp932, false},
        {"CP932 Japanese", japanese + kanaLine, TLogEncoding::Cp932, false},
        {"CP932 with a user-defined character", japanese + "\xF0\x40\r\n", TLogEncoding::Cp932,
         false},
        {"UTF-8 Japanese", japaneseUtf8 + "ｶﾀｶﾅ\r\n", TLogEncoding::Utf8, false},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + japaneseUtf8, TLogEncoding::Utf8, true},
        {"a byte order mark before ASCII only", "\xEF\xBB\xBF" + Ascii(100), TLogEncoding::Utf8,
         true},
        // é and ï (C3 A9, C3 AF) read as half-width kana pairs: every code a CP932 character, so
        // CP932; so is UTF-8 that happens to read as CP932 codes throughout (あ again and again).
        // Only a byte order mark or the option makes such a log UTF-8.
        {"UTF-8 accented Latin only", "caf\xC3\xA9 na\xC3\xAFve\r\n", TLogEncoding::Cp932, false},
        {"UTF-8 that reads as CP932 too", "ああああ\r\n", TLogEncoding::Cp932, false},
        {"UTF-8 accented Latin and an emoji", "caf\xC3\xA9 \xF0\x9F\x98\x80\r\n",
         TLogEncoding::Utf8, false},
        {"EUC-JP Japanese", ToEucJp(japanese + kanaLine), TLogEncoding::EucJp, false},
        // A CP932 log with a UTF-8 line pasted in: still CP932, every byte as it was.
        {"mixed: mostly CP932, one UTF-8 line", japanese + japanese + japaneseUtf8 + japanese,
         TLogEncoding::Cp932, false},
        // A stray CP932 code among many good UTF-8 sequences: two invalid sequences of a UTF-8
        // log (one in kCleanRatio good ones may be).
        {"mixed: UTF-8 with one stray CP932 code", Repeat(japaneseUtf8, 8) + "\x82\xA0\r\n",
         TLogEncoding::Utf8, false},
        {"mixed: too few UTF-8 sequences for a stray code", Repeat(japaneseUtf8, 2) + "\x82\xA0",
         TLogEncoding::Cp932, false},
        // Two megabytes of ASCII, then Japanese: the question arises only at the first
        // non-ASCII byte, blocks later.
        {"UTF-8 whose first blocks are ASCII", Ascii(2 << 20) + japaneseUtf8, TLogEncoding::Utf8,
         false},
        {"EUC-JP whose first blocks are ASCII", Ascii(2 << 20) + ToEucJp(japanese),
         TLogEncoding::EucJp, false},
        {"neither reading clean: CP932", japanese + "\xFF\xFE\x80\xA0" + japaneseUtf8,
         TLogEncoding::Cp932, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("log", c.bytes);
        for (const size_t block : {size_t{1} << 20, size_t{7}}) {
            if (c.bytes.size() > (1 << 20) && block == 7) continue;  // slow and adds nothing
            const Streamed s = Stream(path, TInputEncoding::Auto, block);
            EXPECT_EQ(s.reading.Encoding, c.encoding) << c.name << ", blocks of " << block;
            EXPECT_EQ(s.reading.Bom, c.bom) << c.name;
            EXPECT_FALSE(s.reading.Given) << c.name;
            if (c.encoding == TLogEncoding::Cp932) {
                EXPECT_EQ(s.bytes, Stream(path, TInputEncoding::Cp932).bytes)
                    << c.name << ": a CP932 log reads as it always did";
            }
        }
    }
}

// A UTF-16 log, known by its byte order mark, is said, not read as CP932 (which would find no
// post in it and say nothing), however the reads fall; named as CP932 it is read as ever.
TEST(LogEncoding, Utf16IsSaidNotReadAsCp932) {
    const std::string text = "00101/00250 KTA01234  kamome           title\r\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (const char c : text) {
        le += std::string{c, '\0'};
        be += std::string{'\0', c};
    }
    TempDir dir;
    for (const std::string& bytes : {le, be, le.substr(0, 2), be.substr(0, 3)}) {
        const std::string path = dir.Write("log", bytes);
        for (const size_t block : {size_t{1} << 20, size_t{1}}) {
            SCOPED_TRACE(testing::Message() << bytes.size() << " bytes, blocks of " << block);
            try {
                Stream(path, TInputEncoding::Auto, block);
                ADD_FAILURE() << "read";
            } catch (const engine::EReadError& e) {
                EXPECT_EQ(e.Format, engine::text::LogIsUtf16());
                EXPECT_EQ(e.Path, path);
            }
            EXPECT_NO_THROW(Stream(path, TInputEncoding::Cp932, block));
        }
    }
    // One of the two bytes alone, and the two the other way round after a byte, are no mark.
    for (const std::string& bytes :
         {std::string("\xFF"), std::string("\xFE"), std::string("a\xFF\xFE")}) {
        const std::string path = dir.Write("log", bytes);
        EXPECT_EQ(Stream(path, TInputEncoding::Auto, 1).reading.Encoding, TLogEncoding::Cp932);
    }
}

TEST(LogEncoding, EvidenceOfTheAmbiguousCases) {
    // Half-width kana read as EUC-JP make good pairs: only the rule that CP932 wins decides.
    const std::string kana = J("ｵﾂｶﾚｻﾏﾃﾞｼﾀ");
    const engine::TEncodingEvidence e = engine::WeighEncodingEvidence(kana, true);
    EXPECT_EQ(e.Cp932Bad, 0);
    EXPECT_GT(e.EucGood, 0);
    EXPECT_EQ(e.EucBad, 0);
    EXPECT_EQ(engine::RecogniseLogEncoding(kana, true), TLogEncoding::Cp932);

    // A window cut inside a sequence: the cut part is not held against any reading.
    const std::string utf8 = "テスト";  // E3 83 86 E3 ...: 86 E3 is no CP932 code
    EXPECT_EQ(engine::WeighEncodingEvidence(utf8.substr(0, 7), false).Utf8Bad, 0);
    EXPECT_EQ(engine::WeighEncodingEvidence(utf8.substr(0, 7), true).Utf8Bad, 1);
    EXPECT_EQ(engine::RecogniseLogEncoding(utf8.substr(0, 7), false), TLogEncoding::Utf8);

    // Clean as both UTF-8 and EUC-JP, not CP932 (EFBD is no CP932 code): the tie goes to the
    // detector, and UTF-8 unless it says EUC-JP.
    const std::string both = "\xEF\xBD\xB1\xEF\xBD\xB1";  // ｱｱ in UTF-8
    const engine::TEncodingEvidence t = engine::WeighEncodingEvidence(both, true);
    EXPECT_GT(t.Cp932Bad, 0);
    EXPECT_EQ(t.Utf8Bad, 0);
    EXPECT_EQ(t.EucBad, 0);
    const TLogEncoding tie = engine::RecogniseLogEncoding(both, true);
    EXPECT_EQ(tie,
              engine::DetectorCharset(both) == "EUC-JP" ? TLogEncoding::EucJp : TLogEncoding::Utf8);
}

// The detector on whole logs of ours: it names each encoding right, which is what its answer to
// a tie rests on. (On short text and on half-width kana it names other encodings: the rules
// above decide those.)
TEST(LogEncoding, DetectorOnWholeLogs) {
    std::vector<std::string> logs;
    for (const auto& entry : std::filesystem::directory_iterator(VELK_SAMPLES_DIR)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream f(entry.path(), std::ios::binary);
        logs.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::string generated;
    bench::GenerateLog({256 << 10, 7, 64 << 10, 50}, [&](const std::string& b) { generated += b; });
    logs.push_back(generated);
    ASSERT_GE(logs.size(), 3u);
    for (const std::string& log : logs) {
        EXPECT_EQ(engine::DetectorCharset(log), "SHIFT_JIS");
        EXPECT_EQ(engine::DetectorCharset(Utf8(log)), "UTF-8");
        EXPECT_EQ(engine::DetectorCharset(ToEucJp(log)), "EUC-JP");
    }
}

struct ConvertCase {
    const char* name;
    std::string input;
    std::string cp932;  // the converted bytes, as the lines come out (LF after each)
    int64_t noForm, noFormLine, invalid, invalidLine;
};

void CheckConversions(TInputEncoding encoding, const std::vector<ConvertCase>& cases) {
    TempDir dir;
    for (const ConvertCase& c : cases) {
        const std::string path = dir.Write("log", c.input);
        // Every block size up to a few sequences long splits every sequence somewhere.
        for (size_t block : {size_t{1} << 20, size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
            const Streamed s = Stream(path, encoding, block);
            EXPECT_EQ(s.bytes, c.cp932) << c.name << ", blocks of " << block;
            EXPECT_EQ(s.reading.NoFormChars, c.noForm) << c.name;
            EXPECT_EQ(s.reading.FirstNoFormLine, c.noFormLine) << c.name;
            EXPECT_EQ(s.reading.InvalidSequences, c.invalid) << c.name;
            EXPECT_EQ(s.reading.FirstInvalidLine, c.invalidLine) << c.name;
            EXPECT_TRUE(s.reading.Given);
        }
    }
}

const std::string kGeta = "\x81\xAC";

TEST(LogEncoding, Utf8Conversion) {
    CheckConversions(
        TInputEncoding::Utf8,
        {
            {"Japanese, LF and CR LF", "会議室\nﾃｽﾄ　≒\r\n", J("会議室\nﾃｽﾄ　≒\n"), 0, 0, 0, 0},
            {"JIS-mapped wave dash, yen and overline to their codes", "〜¥‾\n",
             "\x81\x60\x5C\x7E\n", 0, 0, 0, 0},
            {"private use to the user-defined codes", "\xEE\x80\x80\n", "\xF0\x40\n", 0, 0, 0, 0},
            {"accented Latin and emoji have no CP932 form", "a\r\nb\rcafé 😀\n",
             "a\nb\ncaf" + kGeta + " " + kGeta + "\n", 2, 3, 0, 0},
            {"a byte order mark only at the start is left out", "\xEF\xBB\xBFx\xEF\xBB\xBFy",
             "x" + kGeta + "y\n", 1, 1, 0, 0},
            {"a lone continuation byte", "x\n\x80y\n", "x\n" + kGeta + "y\n", 0, 0, 1, 2},
            {"a cut sequence before ASCII", "\xE3\x81z\n", kGeta + "z\n", 0, 0, 1, 1},
            {"overlong and surrogate, byte by byte", "\xC0\xAF\xED\xA0\x80",
             kGeta + kGeta + kGeta + kGeta + kGeta + "\n", 0, 0, 5, 1},
            {"beyond U+10FFFF", "\xF4\x90\x80\x80.", kGeta + kGeta + kGeta + kGeta + ".\n", 0, 0, 4,
             1},
            {"a sequence cut by the end of the log", "ok\n\xF0\x9F\x98", "ok\n" + kGeta + "\n", 0,
             0, 1, 2},
            {"both kinds, lines counted across CR LF", "\r\n\r\n\n\r😀\r\n\xFF",
             "\n\n\n\n" + kGeta + "\n" + kGeta + "\n", 1, 5, 1, 6},
        });
}

TEST(LogEncoding, EucJpConversion) {
    CheckConversions(
        TInputEncoding::EucJp,
        {
            {"Japanese and half-width kana", ToEucJp(J("会議室 ｶﾅ\r\n")), J("会議室 ｶﾅ\n"), 0, 0, 0,
             0},
            {"NEC row 13, IBM extension, user-defined", "\xAD\xA1\x8F\xF3\xF3\xF5\xA1",
             "\x87\x40\xFA\x40\xF0\x40\n", 0, 0, 0, 0},
            {"JIS X 0212 character without a CP932 form", "x\n\x8F\xB0\xA1y", "x\n" + kGeta + "y\n",
             1, 2, 0, 0},
            {"an unassigned pair is one invalid sequence", "\xA9\xA1z", kGeta + "z\n", 0, 0, 1, 1},
            {"a lead before ASCII: the ASCII is read anew",
             "\xA4"
             "A\x8E"
             "B\x80",
             kGeta + "A" + kGeta + "B" + kGeta + "\n", 0, 0, 3, 1},
            {"a pair cut by the end of the log", "a\r\n\xA4", "a\n" + kGeta + "\n", 0, 0, 1, 2},
        });
}

TEST(LogEncoding, LineKeepHoldsOnConvertedText) {
    TempDir dir;
    std::string line;
    for (int i = 0; i < 100; ++i) line += "あ";
    // The first 〓 after a line cut to its head is still placed in its own line.
    const std::string path = dir.Write("log", line + "\nok\r\n\xF0\x9F\x98\x80\r\n");
    for (size_t block : {size_t{1}, size_t{7}, size_t{64}, size_t{1} << 20}) {
        const Streamed s = Stream(path, TInputEncoding::Utf8, block, 16);
        EXPECT_EQ(s.bytes, J("ああああああああ\nok\n〓\n")) << block;
        EXPECT_EQ(s.chars, (std::vector<int64_t>{100, 2, 1})) << block;
        EXPECT_EQ(s.reading.FirstNoFormLine, 3) << block;
    }
}

TEST(LogEncoding, ThreadedReadingGivesTheSameLines) {
    TempDir dir;
    std::string log;
    bench::GenerateLog({3 << 20, 11, 64 << 10, 50}, [&](const std::string& b) { log += b; });
    const std::string utf8 = dir.Write("u", Utf8(log)), euc = dir.Write("e", ToEucJp(log));
    const std::string expected = Stream(dir.Write("s", log), TInputEncoding::Cp932).bytes;
    for (const std::string& path : {utf8, euc}) {
        for (auto threads :
             {engine::TLogStream::TThreads::One, engine::TLogStream::TThreads::Two}) {
            const Streamed s =
                Stream(path, TInputEncoding::Auto, 1 << 20, engine::kLineKeep, threads);
            EXPECT_EQ(s.bytes, expected) << path;
            EXPECT_EQ(s.reading.NoFormChars + s.reading.InvalidSequences, 0);
        }
    }
}

std::vector<std::string> Report(const std::vector<std::string>& paths,
                                TInputEncoding encoding = TInputEncoding::Auto,
                                std::vector<TLogReading>* reads = nullptr) {
    FakeQuoteMatcher matcher;
    engine::TallyRequest request;
    request.CheckedFiles = paths;
    request.QuoteMatcher = &matcher;
    request.InputEncoding = encoding;
    const engine::TTallyResult result = engine::MakeTallyResult(request);
    if (reads != nullptr) *reads = result.Reads;
    std::vector<std::string> lines;
    engine::WriteReport(result, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

// The samples and generated logs in every form a converted copy may take give the report of the
// CP932 originals, byte for byte.
TEST(LogEncoding, ConvertedLogsTallyAsTheirOriginals) {
    std::vector<std::string> originals;
    for (const auto& entry : std::filesystem::directory_iterator(VELK_SAMPLES_DIR)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream f(entry.path(), std::ios::binary);
        originals.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(originals.size(), 2u);
    // Bigger than a block, so that sequences fall across block boundaries.
    std::string generated;
    bench::GenerateLog({(1 << 20) + (300 << 10), 3, 64 << 10, 50},
                       [&](const std::string& b) { generated += b; });
    originals.push_back(generated);

    struct Form {
        const char* name;
        std::string (*make)(const std::string&);
        TLogEncoding encoding;
    };
    const Form forms[] = {
        {"UTF-8", [](const std::string& s) { return Utf8(s); }, TLogEncoding::Utf8},
        {"UTF-8, LF", [](const std::string& s) { return CrLfToLf(Utf8(s)); }, TLogEncoding::Utf8},
        {"UTF-8 with BOM", [](const std::string& s) { return "\xEF\xBB\xBF" + Utf8(s); },
         TLogEncoding::Utf8},
        {"UTF-8 with BOM, LF",
         [](const std::string& s) { return "\xEF\xBB\xBF" + CrLfToLf(Utf8(s)); },
         TLogEncoding::Utf8},
        {"EUC-JP", [](const std::string& s) { return ToEucJp(s); }, TLogEncoding::EucJp},
        {"EUC-JP, LF", [](const std::string& s) { return CrLfToLf(ToEucJp(s)); },
         TLogEncoding::EucJp},
    };
    TempDir dir;
    std::vector<std::string> cp932Paths;
    for (size_t i = 0; i < originals.size(); ++i)
        cp932Paths.push_back(dir.Write("o" + std::to_string(i), originals[i]));
    const std::vector<std::string> expected = Report(cp932Paths);
    ASSERT_GT(expected.size(), 10u);
    for (const Form& form : forms) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < originals.size(); ++i)
            paths.push_back(dir.Write(form.name + std::to_string(i), form.make(originals[i])));
        std::vector<TLogReading> reads;
        EXPECT_EQ(Report(paths, TInputEncoding::Auto, &reads), expected) << form.name;
        ASSERT_EQ(reads.size(), paths.size());
        for (const TLogReading& r : reads) {
            EXPECT_EQ(r.Encoding, form.encoding) << form.name;
            EXPECT_EQ(r.NoFormChars + r.InvalidSequences, 0) << form.name;
        }
        const TInputEncoding given =
            form.encoding == TLogEncoding::Utf8 ? TInputEncoding::Utf8 : TInputEncoding::EucJp;
        EXPECT_EQ(Report(paths, given), expected) << form.name << ", given";
    }
    // Each log recognised on its own: one run of mixed encodings.
    const std::vector<std::string> mixed = {dir.Write("m0", Utf8(originals[0])),
                                            dir.Write("m1", ToEucJp(originals[1])), cp932Paths[2]};
    std::vector<TLogReading> reads;
    EXPECT_EQ(Report(mixed, TInputEncoding::Auto, &reads), expected);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].Encoding, TLogEncoding::Utf8);
    EXPECT_EQ(reads[1].Encoding, TLogEncoding::EucJp);
    EXPECT_EQ(reads[2].Encoding, TLogEncoding::Cp932);
}

// A character without a CP932 form counts one and shows as 〓 wherever the report shows text.
TEST(LogEncoding, CharactersWithoutAFormCountOneAndShowAsGeta) {
    // é takes two bytes in UTF-8 as 〓 does in CP932, so the handle's padding stays in place.
    const std::string log = LongHeader("00001", "ABC00001", "Andr\xC3\xA9", "caf\xC3\xA9 😀") +
                            "\r\n" + Utf8(DateLine(" 1", "98/04/01 21:40")) + "\r\n" +
                            "\xC3\xA9😀x\r\n";
    TempDir dir;
    std::vector<TLogReading> reads;
    const std::vector<std::string> lines =
        Report({dir.Write("u", log)}, TInputEncoding::Auto, &reads);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].Encoding, TLogEncoding::Utf8);
    EXPECT_EQ(reads[0].NoFormChars, 5);
    EXPECT_EQ(reads[0].FirstNoFormLine, 1);
    EXPECT_EQ(reads[0].InvalidSequences, 0);
    std::string joined;
    for (const std::string& l : lines) joined += l + "\n";
    // The handle shows as "Andr〓"; the post counts "caf〓〓" of its title (5) and "〓〓x" (3).
    EXPECT_NE(joined.find("Andr" + kGeta + "  "), std::string::npos) << Utf8(joined);
    EXPECT_NE(joined.find(" 8" + J("文字")), std::string::npos) << Utf8(joined);
}

// What iconv makes of one character alone: its CP932 bytes, or the 〓 the reader writes for a
// character without a form of at most two bytes.
std::string IconvAloneOrGeta(const char* from, const std::string& in) {
    iconv_t cd = iconv_open("CP932", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter");
    char out[16];
    char* src = const_cast<char*>(in.data());
    char* dst = out;
    size_t srcLeft = in.size(), dstLeft = sizeof out;
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    const size_t n = sizeof out - dstLeft;
    if (r == static_cast<size_t>(-1) || srcLeft > 0 || n == 0 || n > 2) return kGeta;
    return std::string(out, n);
}

// Every character the converters' tables hold, a line each, against iconv converting it alone:
// every code point of the BMP above ASCII in UTF-8, every EUC-JP pair and triple.
TEST(LogEncoding, EveryCharacterConvertsAsIconvAlone) {
    struct Form {
        TInputEncoding encoding;
        const char* iconvName;
        std::vector<std::string> chars;
    };
    Form utf8{TInputEncoding::Utf8, "UTF-8", {}}, euc{TInputEncoding::EucJp, "EUC-JP-MS", {}};
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string u;
        if (cp < 0x800) {
            u = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        } else {
            u = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                 static_cast<char>(0x80 | (cp & 0x3F))};
        }
        utf8.chars.push_back(u);
    }
    for (int hi = 0xA1; hi <= 0xFE; ++hi) {
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            euc.chars.push_back({static_cast<char>(hi), static_cast<char>(lo)});
            euc.chars.push_back({'\x8F', static_cast<char>(hi), static_cast<char>(lo)});
        }
    }
    TempDir dir;
    for (const Form* form : {&utf8, &euc}) {
        std::string log, want;
        for (const std::string& c : form->chars) {
            log += c + "\n";
            want += IconvAloneOrGeta(form->iconvName, c) + "\n";
        }
        const Streamed got = Stream(dir.Write(form->iconvName, log), form->encoding);
        ASSERT_EQ(got.chars.size(), form->chars.size()) << form->iconvName;
        // Line by line, so that a failure names the character.
        size_t at = 0, wantAt = 0;
        for (const std::string& c : form->chars) {
            const size_t end = got.bytes.find('\n', at), wantEnd = want.find('\n', wantAt);
            ASSERT_EQ(got.bytes.substr(at, end - at), want.substr(wantAt, wantEnd - wantAt))
                << form->iconvName << " character " << ::testing::PrintToString(c);
            at = end + 1;
            wantAt = wantEnd + 1;
        }
    }
}

// Runs of three-byte characters, which the reader converts two at a time, against each character
// converted alone: kanji and kana, characters without a CP932 form and half-width kana
// at any place in a run, invalid sequences of three bytes (an overlong form, a surrogate), and
// now and then a character of one or two bytes that breaks the run.
TEST(LogEncoding, RunsOfThreeByteCharactersConvertAsEachAlone) {
    struct Token {
        std::string utf8, want;
        int noForm = 0, invalid = 0;
    };
    std::vector<Token> pool;
    for (const char* c :
         {"会", "議", "室", "発", "言", "で",           "す",           "。", "「", "」",  "ー",
          "ア", "〓", "ｱ",  "ﾟ",  "丂", "\xEF\xBF\xBD", "\xE0\xA4\x85", "x",  "é",  "\r\n"}) {
        Token t{c, IconvAloneOrGeta("UTF-8", c)};
        if (t.want == kGeta && t.utf8 != "〓") t.noForm = 1;
        if (t.utf8 == "\r\n") t.want = "\n";
        pool.push_back(t);
    }
    pool.push_back({"\xE0\x80\x80", kGeta + kGeta + kGeta, 0, 3});  // overlong
    pool.push_back({"\xED\xA0\x80", kGeta + kGeta + kGeta, 0, 3});  // a surrogate
    std::mt19937 rng(11);
    TempDir dir;
    for (int t = 0; t < 40; ++t) {
        std::string log, want;
        int noForm = 0, invalid = 0;
        // Mostly long runs of the first twelve; the rest rarely, more often in later texts.
        const unsigned rare = 2 + static_cast<unsigned>(t) % 40;
        for (int k = 0; k < 20000; ++k) {
            const Token& c =
                rng() % 400 < rare ? pool[12 + rng() % (pool.size() - 12)] : pool[rng() % 12];
            log += c.utf8;
            want += c.want;
            noForm += c.noForm;
            invalid += c.invalid;
        }
        // The last line ends with the log, unless a line end ends it.
        if (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0) want += "\n";
        const Streamed got = Stream(dir.Write("runs", log), TInputEncoding::Utf8, 4096);
        ASSERT_EQ(got.bytes, want) << t;
        EXPECT_EQ(got.reading.NoFormChars, noForm) << t;
        EXPECT_EQ(got.reading.InvalidSequences, invalid) << t;
    }
}

// A log converted by TLogSource alone, in steps of 64 bytes where the processor runs them or one
// character at a time, read room bytes at a time.
struct Converted {
    std::string bytes;
    TLogReading reading;
    uint64_t firstNoFormAt = 0, firstInvalidAt = 0;
    bool operator==(const Converted& o) const {
        return bytes == o.bytes && reading.NoFormChars == o.reading.NoFormChars &&
               reading.InvalidSequences == o.reading.InvalidSequences &&
               firstNoFormAt == o.firstNoFormAt && firstInvalidAt == o.firstInvalidAt;
    }
};

Converted ConvertAlone(const std::string& path, TInputEncoding encoding, bool steps, size_t block,
                       size_t room) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    Converted c;
    {
        engine::TLogSource source(fd, path, encoding, block);
        source.UseSteps(steps);
        std::vector<char> buffer(room);
        while (const size_t n = source.Read(buffer.data(), buffer.size()))
            c.bytes.append(buffer.data(), n);
        c.reading = source.Reading();
        c.firstNoFormAt = source.FirstNoFormAt();
        c.firstInvalidAt = source.FirstInvalidAt();
    }
    ::close(fd);
    return c;
}

// Each text converted in steps and one character at a time, in reads of several sizes: the same
// bytes, the same 〓 of each kind and the same first places of them.
void ExpectStepsConvertAsOneByOne(const std::string& path, TInputEncoding encoding,
                                  const std::string& name) {
    for (const auto& [block, room] : std::vector<std::pair<size_t, size_t>>{
             {1 << 16, 1 << 16}, {4096, 300}, {1000, 1 << 20}, {200, 4096}}) {
        const Converted one = ConvertAlone(path, encoding, false, block, room);
        const Converted steps = ConvertAlone(path, encoding, true, block, room);
        ASSERT_TRUE(steps == one) << name << " block " << block << " room " << room << ": bytes "
                                  << steps.bytes.size() << " vs " << one.bytes.size()
                                  << ", first difference at "
                                  << std::mismatch(steps.bytes.begin(), steps.bytes.end(),
                                                   one.bytes.begin(), one.bytes.end())
                                             .first -
                                         steps.bytes.begin();
    }
}

struct Forms {
    TInputEncoding encoding;
    const char* name;
    // Mostly the first common ones, now and then one of the rest.
    std::vector<std::string> common, rare;
};

// What a converted log holds: characters of every length the steps take, and now and then
// something they leave (a character without a CP932 form, an invalid or cut sequence, a form of
// more bytes).
std::vector<Forms> StepForms() {
    Forms utf8{TInputEncoding::Utf8, "UTF-8", {}, {}};
    for (const char* c : {"会", "議", "室", "発", "言",   "で", "す", "。", "「", "」", "ー", "ア",
                          "x",  "yz", "12", " ",  "\r\n", "ｱ",  "ﾟ",  "±",  "§",  "¥",  "‾",  "〜"})
        utf8.common.push_back(c);
    for (const char* c : {"é",
                          "丂",
                          "\xEF\xBF\xBD",
                          "😀",
                          "\x80",
                          "\xE3\x81z",
                          "\xC3",
                          "\xC0\xAF",
                          "\xC1\x81",
                          "\xC2\x80",
                          "\xE0\x80\x80",
                          "\xE0\x82\xB1",
                          "\xE0\x9F\xBF",
                          "\xED\x9F\xBF",
                          "\xED\xBF\xBF",
                          "\xEE\x80\x80",
                          "\xED\xA0\x80",
                          "\xF8",
                          "\xFF",
                          std::string_view("\0", 1).data()})
        utf8.rare.push_back(c);
    utf8.rare.back() = std::string(1, '\0');
    Forms euc{TInputEncoding::EucJp, "EUC-JP", {}, {}};
    for (const char* c : {"会", "議", "室", "発", "言", "で", "す", "。", "「", "」", "ー", "ア"})
        euc.common.push_back(ToEucJp(J(c)));
    for (const char* c : {"x", "yz", "12", " ", "\r\n", "\x8E\xB1", "\x8E\xDF", "\xAD\xA1"})
        euc.common.push_back(c);
    for (const char* c : {"\x8F\xF3\xF3", "\x8F\xB0\xA1", "\xA9\xA1", "\xA4", "\x8E", "\x8E\xE0",
                          "\x80", "\xFF", "\x8F", "\xA1\x8E"})
        euc.rare.push_back(c);
    euc.rare.push_back(std::string(1, '\0'));
    return {utf8, euc};
}

TEST(LogEncoding, StepsConvertAsOneByOne) {
    if (!engine::ConvertStepsAvailable()) GTEST_SKIP() << "no steps on this processor";
    TempDir dir;
    std::mt19937 rng(29);
    for (const Forms& form : StepForms()) {
        for (int t = 0; t < 24; ++t) {
            // From texts the steps take almost whole to ones they leave every few characters.
            const unsigned rare = t == 0 ? 0 : 1u << (t % 8);
            std::string text;
            while (text.size() < 30000) {
                const auto& pool = rng() % 512 < rare ? form.rare : form.common;
                text += pool[rng() % pool.size()];
            }
            ExpectStepsConvertAsOneByOne(dir.Write("steps", text), form.encoding,
                                         std::string(form.name) + " text " + std::to_string(t));
        }
    }
}

// Each thing a step leaves, and a character of every length, at every place of a step and across
// its end, after ASCII and between long runs of kanji.
TEST(LogEncoding, StepsTakeAndLeaveAtEveryPlace) {
    if (!engine::ConvertStepsAvailable()) GTEST_SKIP() << "no steps on this processor";
    TempDir dir;
    for (const Forms& form : StepForms()) {
        std::string kanji;
        while (kanji.size() < 200) kanji += form.common[kanji.size() % 4];
        std::vector<std::string> probes = form.rare;
        probes.insert(probes.end(), form.common.begin(), form.common.end());
        for (const std::string& probe : probes) {
            std::string text;
            for (size_t before = 0; before < 140; ++before)
                text += std::string(before, 'a') + probe + kanji + probe + probe + kanji;
            ExpectStepsConvertAsOneByOne(
                dir.Write("places", text), form.encoding,
                std::string(form.name) + " probe " + ::testing::PrintToString(probe));
        }
    }
}

}  // namespace
