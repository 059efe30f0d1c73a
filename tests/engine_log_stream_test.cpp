// TLogStream and the line-end scanners: every block size and every scanner variant cut the same
// lines with the same counts as the plain rules, whatever the block boundaries split.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/line_scan.h"
#include "engine/post_records.h"
#include "engine/text_reader.h"
#include "engine_test_util.h"

using engine::TLogStream;
using engine::TScanKind;
using engine_test::J;
using engine_test::TempDir;

namespace {

using Lines = std::vector<std::string>;

// Collects the scanner variants from kScanKinds that ScanKindAvailable accepts, so every loop over
// kinds below runs only the variants this machine can execute.
std::vector<TScanKind> Kinds() {
    std::vector<TScanKind> out;
    for (TScanKind k : engine::kScanKinds)
        if (engine::ScanKindAvailable(k)) out.push_back(k);
    return out;
}

// The lines as the rules cut them: CR LF, CR and LF each end one; no empty last line.
Lines Split(const std::string& b) {
    Lines out;
    size_t start = 0, i = 0;
    // Reference cutter that the stream must match. It walks byte by byte, and there are no block
    // boundaries here.
    while (i < b.size()) {
        if (b[i] == '\r' || b[i] == '\n') {
            out.push_back(b.substr(start, i - start));
            // A CR with an LF right after it is one line end and skips two bytes. A lone CR or a
            // lone LF skips one. For example, "\n\r" gives two ends, and "\r\r" gives two ends.
            i += (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // A tail with no line end becomes the last line. When the bytes end just after a line end,
    // start equals the size and nothing is added. For example, "x\r\ny\r\n" gives {"x", "y"},
    // "x\r" gives {"x"}, and "" gives no lines.
    if (start < b.size()) out.push_back(b.substr(start));
    return out;
}

using TThreads = TLogStream::TThreads;
// Each streaming check below runs once on the caller's thread and once with a reader thread.
const TThreads kThreads[] = {TThreads::One, TThreads::Two};

// Streams path and checks every line's count against the byte walk; returns the lines.
Lines Stream(const std::string& path, size_t block, TScanKind kind,
             TThreads threads = TThreads::One) {
    // The stream is built with the block size, scanner and thread mode under test, and with
    // default line kinds and keep. In those defaults the lines come back whole.
    TLogStream log(path, block, kind, threads);
    // The stream must report a reader thread exactly when TThreads::Two was asked for.
    EXPECT_EQ(log.Threaded(), threads == TThreads::Two);
    Lines out;
    std::string_view line;
    // Starts at -1, so a Next that returned true without setting the count fails the comparison
    // below.
    int64_t chars = -1;
    while (log.Next(line, chars)) {
        // Each line's count from the scanner must equal the count of the same bytes taken one by
        // one, wherever the block cut fell.
        EXPECT_EQ(chars, engine::CountCharsBytewise(line))
            << "line " << out.size() << ", block " << block << ", " << ScanKindName(kind);
        out.emplace_back(line);
    }
    // After the first false, another Next must also return false rather than read again.
    EXPECT_FALSE(log.Next(line, chars)) << "stays at the end";
    return out;
}

// Block size 1 puts a boundary between every two bytes. The sizes 63, 64, 65 and 129 land around
// the 64-byte spots that the named cases aim at. The size 4096 holds most files whole.
const size_t kBlocks[] = {1, 2, 3, 7, 63, 64, 65, 100, 129, 4096};

TEST(LogStream, BlockBoundaries) {
    // Each case is tried with every block size, so each boundary also falls elsewhere; the named
    // ones put it where the case says for block size 64 (the first block holds bytes 1-64).
    const std::string lead63(63, 'a');
    // The NUL case builds its string with an explicit length of 11. The char-pointer constructor
    // would stop at the first NUL.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"CR ends a block, LF starts the next", lead63 + "\r\nnext\r\n"},
        {"CR ends a block, a lone CR starts the next", lead63 + "\r\rnext"},
        {"LF ends a block, CR starts the next: two ends", lead63 + "\n\rnext"},
        {"double-byte character split across blocks", lead63 + J("漢字") + "\r\n" + J("　字")},
        {"0x81 ends a block, 0x40 starts the next", lead63 + "\x81\x40" + "x\r\n"},
        {"0x81 ends a block, 0x41 starts the next", lead63 + "\x81\x41" + "x\r\n"},
        {"lead byte, then the line end across blocks", lead63 + "\x82\r\nz"},
        {"line longer than a block", std::string(300, 'L') + "\r\n" + J(std::string(200, 'x')) +
                                         "\r\n" + std::string(1000, '\x88')},
        {"NUL is an ordinary byte", std::string("a\0b\r\n\0\r\n\x82\0c", 11)},
        {"no empty last line after CR LF", "x\r\ny\r\n"},
        {"no empty last line after a lone CR", "x\r"},
        {"empty lines", "\r\n\n\r\r\n"},
        {"only a line end", "\r\n"},
        {"empty file", ""},
        {"no line end at all", J("全部で一行")},
    };
    // Every case writes the same file name, so each write replaces the previous case's file.
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("log.txt", c.bytes);
        const Lines want = Split(c.bytes);
        // Each case is tried with every scanner variant, every block size and both thread modes,
        // and all must give Split's lines.
        for (TScanKind kind : Kinds())
            for (size_t block : kBlocks)
                for (TThreads threads : kThreads)
                    EXPECT_EQ(Stream(path, block, kind, threads), want)
                        << c.name << ", block " << block << ", " << ScanKindName(kind)
                        << (threads == TThreads::Two ? ", reader thread" : "");
    }
}

// Randomised version of the boundary test, checked against the same reference cutter.
TEST(LogStream, RandomLogsAgreeWithTheRules) {
    // Bytes drawn from where the rules turn: line ends, pair bytes, 0x81 before 0x40/0x41, NUL.
    const unsigned char edges[] = {'\r', '\n', '\r', '\n', 0x81, 0x40, 0x41, 0x82, 0x60, 0x7F,
                                   0x80, 0xA0, 0xA1, 0xDF, 0xE0, 0xFC, 0xFF, 0x20, 0x00, 'a'};
    // A fixed seed keeps the random logs the same on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    TempDir dir;
    for (int t = 0; t < 200; ++t) {
        // When t is a multiple of 4 the file can reach 4999 bytes, otherwise 699. The size may be
        // zero, which also tries the empty file.
        std::string bytes(rng() % (t % 4 ? 700 : 5000), '\0');
        // Two draws in three come from edges. There CR and LF each appear twice among 20 entries,
        // so line ends are frequent. The third draw takes any byte value.
        for (char& ch : bytes)
            ch = static_cast<char>(t % 3 ? edges[rng() % sizeof edges] : rng() % 256);
        const std::string path = dir.Write("log.txt", bytes);
        const Lines want = Split(bytes);
        // ASSERT_EQ stops the test at the first mismatch, so one faulty variant does not flood the
        // output for 200 files.
        for (TScanKind kind : Kinds())
            for (size_t block : {size_t{1}, size_t{5}, size_t{64}, size_t{65}, size_t{1000}})
                for (TThreads threads : kThreads)
                    ASSERT_EQ(Stream(path, block, kind, threads), want)
                        << t << ", block " << block << ", " << ScanKindName(kind)
                        << (threads == TThreads::Two ? ", reader thread" : "");
    }
}

// Compares each scanner variant with TScanKind::Bytes directly at the ScanLineEnds level. The same
// bytes are fed in the same stretches, and each side carries its own state from stretch to
// stretch.
TEST(LineScan, VariantsAgreeWithTheByteWalk) {
    // Stretch by stretch, with the state handed on, as the reader scans: the same line ends, the
    // same counts and the same state after each stretch.
    const unsigned char edges[] = {'\r', '\n', 0x81, 0x40, 0x41, 0x82, 0x60, 0x7F, 0x80,
                                   0xA0, 0xA1, 0xDF, 0xE0, 0xFF, 0x20, 0x00, 'a',  0x88};
    std::mt19937 rng(3);
    for (int t = 0; t < 2000; ++t) {
        // The size is 64 × (1 to 8), plus 0 to 63, plus 1, which gives between 65 and 576 bytes.
        std::vector<unsigned char> bytes(64 * (1 + rng() % 8) + rng() % 64 + 1);
        for (unsigned char& b : bytes) b = t % 2 ? edges[rng() % sizeof edges] : rng() % 256;
        for (TScanKind kind : Kinds()) {
            // want is advanced only by the byte-walk scanner and got only by the variant. Both
            // start from a default state.
            engine::TScanState want, got;
            size_t at = 0;
            while (at < bytes.size()) {
                // Whole chunks with a byte after them, or the rest as the last stretch.
                const size_t whole = (bytes.size() - at - 1) / 64 * 64;
                // The rest becomes the last stretch when no whole chunk fits with a byte after it.
                // Otherwise that happens with a 1-in-4 chance.
                const bool last = whole == 0 || rng() % 4 == 0;
                // A stretch that is not the last is 1 to whole/64 chunks of 64 bytes. For example,
                // whole = 192 gives n = 64, 128 or 192. So every stretch before the last is a
                // multiple of 64 with bytes still after it.
                const size_t n = last ? bytes.size() - at : 64 * (1 + rng() % (whole / 64));
                // The output arrays are sized for the worst case of one line end per byte.
                std::vector<uint32_t> ends1(n), ends2(n);
                std::vector<uint64_t> counts1(n), counts2(n);
                // Both calls get the same bytes, length and last flag, so any difference comes
                // from the variant alone.
                const size_t k1 = engine::ScanLineEnds(TScanKind::Bytes, &bytes[at], n, last, want,
                                                       ends1.data(), counts1.data());
                const size_t k2 = engine::ScanLineEnds(kind, &bytes[at], n, last, got, ends2.data(),
                                                       counts2.data());
                ASSERT_EQ(k1, k2) << t << " " << ScanKindName(kind);
                // The vectors are cut to the number of ends each call reported, so unused slots
                // never take part in the comparison.
                ends1.resize(k1), ends2.resize(k2), counts1.resize(k1), counts2.resize(k2);
                ASSERT_EQ(ends1, ends2) << t << " " << ScanKindName(kind);
                ASSERT_EQ(counts1, counts2) << t << " " << ScanKindName(kind);
                // The state's counted field must agree after every stretch, including the last
                // one.
                ASSERT_EQ(want.counted, got.counted) << t << " " << ScanKindName(kind);
                // The fields carried into the next call are compared only between stretches, where
                // the next ScanLineEnds will use them.
                if (!last) {
                    ASSERT_EQ(want.trail, got.trail) << t << " " << ScanKindName(kind);
                    ASSERT_EQ(want.afterCR, got.afterCR) << t << " " << ScanKindName(kind);
                }
                at += n;
            }
        }
    }
}

// Reads a large file of short lines and a file with one 50000-byte line, then bounds BufferSize
// for each.
TEST(LogStream, MemoryHoldsABlockAndTheLongestLine) {
    // Bounds with room to spare: the reader thread holds a few buffers at most.
    TempDir dir;
    std::string bytes;
    // 100000 lines make the file far larger than the bound below, so a reader that buffered the
    // whole file would fail.
    for (int i = 0; i < 100000; ++i) bytes += J("本文の行です。") + std::to_string(i) + "\r\n";
    const std::string shortLines = dir.Write("short.log", bytes);
    const std::string longLine = dir.Write("long.log", "a\r\n" + std::string(50000, 'x') + "\r\nb");
    for (TThreads threads : kThreads) {
        // The bound is buffers × 3 × block. That is under 12288 bytes on one thread and under
        // 73728 with the reader thread.
        const size_t buffers = threads == TThreads::Two ? 6 : 1;
        TLogStream log(shortLines, 4096, engine::BestScanKind(), threads);
        std::string_view line;
        int64_t chars;
        size_t n = 0;
        while (log.Next(line, chars)) ++n;
        EXPECT_EQ(n, 100000u);
        // Only one block-sized allowance is used here, however long the file is.
        EXPECT_LT(log.BufferSize(), buffers * 3 * 4096u) << "a file of " << bytes.size();

        TLogStream log2(longLine, 4096, engine::BestScanKind(), threads);
        Lines got;
        while (log2.Next(line, chars)) got.emplace_back(line);
        EXPECT_EQ(got, (Lines{"a", std::string(50000, 'x'), "b"}));
        // The whole 50000-byte line must be handed back, so the allowance scales with the line
        // instead of the block.
        EXPECT_LT(log2.BufferSize(), buffers * 3 * 50000u);
    }
}

// Streams path keeping keep bytes of each line: every line must arrive as its head, with the
// count of the whole line.
void ExpectHeads(const std::string& path, const Lines& want, size_t keep, const std::string& what) {
    // Each keep length is tried with every scanner variant, five block sizes and both thread
    // modes.
    for (TScanKind kind : Kinds())
        for (size_t block : {size_t{1}, size_t{7}, size_t{64}, size_t{65}, size_t{4096}})
            for (TThreads threads : kThreads) {
                // nullptr leaves line kinds unset, and keep is the number of bytes of each line
                // that are handed out.
                TLogStream log(path, block, kind, threads, nullptr, keep);
                std::string_view line;
                int64_t chars = -1;
                size_t i = 0;
                const std::string where = what + ", keep " + std::to_string(keep) + ", block " +
                                          std::to_string(block) + ", " + ScanKindName(kind) +
                                          (threads == TThreads::Two ? ", reader thread" : "");
                for (; log.Next(line, chars); ++i) {
                    // This guards the index into want, so a stream that yields extra lines fails
                    // cleanly instead of reading past the end.
                    ASSERT_LT(i, want.size()) << where;
                    // substr clamps to the line's length, so lines no longer than keep must arrive
                    // whole and longer ones must arrive as exactly their first keep bytes.
                    ASSERT_EQ(line, std::string_view(want[i]).substr(0, keep))
                        << "line " << i << ", " << where;
                    // The count still covers every byte of the line, including the part that was
                    // not kept.
                    ASSERT_EQ(chars, engine::CountCharsBytewise(want[i]))
                        << "line " << i << ", " << where;
                }
                // After the stream ends, every expected line must have arrived.
                ASSERT_EQ(i, want.size()) << where;
            }
}

// Each case is split by the reference cutter and then streamed with keep lengths of 0, 1, 63, 64,
// 100 and 129. Keep 0 hands out empty lines that still carry their full counts.
TEST(LogStream, LongLinesArriveAsTheirHeadWithTheWholeCount) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"long lines between short ones",
         "a\r\n" + std::string(3000, 'L') + "\r\nb\r\n" + std::string(700, 'M') + "\nc"},
        {"the last line long and without an end", "a\r\n" + std::string(5000, 'x')},
        {"a tail of NUL bytes", J("本文") + std::string(6000, '\0')},
        {"double-byte text, lines of every length around the head",
         [] {
             // Builds lines whose lengths run from 90 to 140 bytes. An odd n gets a leading '-',
             // so both parities fall on each side of the kept lengths.
             std::string b;
             for (int n = 90; n <= 140; ++n) {
                 b += std::string(n % 2, '-');
                 for (int i = 0; i < n / 2; ++i) b += J("字");
                 b += "\r\n";
             }
             return b;
         }()},
        {"a pair byte before the end of a long line",
         std::string(2000, '\x82') + "\r\n" + std::string(129, 'y') + "\r\r\n"},
        {"only pair bytes, no line end", std::string(4099, '\x81')},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("log.txt", c.bytes);
        const Lines want = Split(c.bytes);
        for (size_t keep : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{100}, size_t{129}})
            ExpectHeads(path, want, keep, c.name);
    }
}

// Builds random logs out of runs of single bytes and checks them with a random keep.
TEST(LogStream, RandomLongLinesKeepTheirHead) {
    const unsigned char edges[] = {'\r', '\n', 0x81, 0x40, 0x82, 0x60, 0xA0, 0xE0, 0x20, 0x00, 'a'};
    std::mt19937 rng(11);
    TempDir dir;
    for (int t = 0; t < 40; ++t) {
        // Runs of one byte make lines far longer than what is kept.
        std::string bytes;
        while (bytes.size() < 3000) {
            const char b = static_cast<char>(edges[rng() % sizeof edges]);
            // CR and LF go in one at a time. Every other byte repeats 1 to 400 times, which makes
            // lines much longer than the keep.
            bytes.append(b == '\r' || b == '\n' ? 1 : 1 + rng() % 400, b);
        }
        const std::string path = dir.Write("log.txt", bytes);
        // The keep is between 1 and 200 bytes, so most runs are cut.
        ExpectHeads(path, Split(bytes), 1 + rng() % 200, "random log " + std::to_string(t));
    }
}

// With keep 1000, the 300000-byte line arrives as its first 1000 bytes. Buffer use must stay
// within the block bound rather than grow with the line, unlike the 50000-byte case above.
TEST(LogStream, MemoryHoldsABlockAndTheKeptHeadOfALine) {
    TempDir dir;
    const std::string path = dir.Write("long.log", "a\r\n" + std::string(300000, 'x') + "\r\nb");
    for (TThreads threads : kThreads) {
        const size_t buffers = threads == TThreads::Two ? 6 : 1;
        TLogStream log(path, 4096, engine::BestScanKind(), threads, nullptr, 1000);
        Lines got;
        std::string_view line;
        int64_t chars;
        while (log.Next(line, chars)) got.emplace_back(line);
        EXPECT_EQ(got, (Lines{"a", std::string(1000, 'x'), "b"}));
        EXPECT_LT(log.BufferSize(), buffers * 3 * 4096u);
    }
}

// Destroys a threaded stream after 0, 1 or 10000 of its 200000 lines. At that point the reader
// thread is still busy or waiting, and the destructor must end it without hanging.
TEST(LogStream, ClosedEarlyWhileTheReaderThreadRunsAhead) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += "line " + std::to_string(i) + "\n";
    const std::string path = dir.Write("log.txt", bytes);
    for (int lines : {0, 1, 10000}) {
        TLogStream log(path, 1024, engine::BestScanKind(), TThreads::Two);
        std::string_view line;
        int64_t chars;
        // Block 1024 makes the reader thread fetch many blocks while these lines are taken.
        for (int i = 0; i < lines; ++i) ASSERT_TRUE(log.Next(line, chars));
        if (lines > 0) {
            // After the loop, line still views the last line returned, which must be the one
            // numbered lines - 1.
            EXPECT_EQ(line, "line " + std::to_string(lines - 1));
        }
    }  // each destructor stops and joins the thread
}

TEST(LogStream, OpenAndReadFailures) {
    TempDir dir;
    // Both a file that does not exist and dir.Path("") must make the constructor throw
    // EFOpenError, whose message names the path.
    for (const std::string& path : {dir.Path("missing.log"), dir.Path("")}) {
        try {
            TLogStream log(path);
            FAIL() << "no error for " << path;
        } catch (const engine::EFOpenError& e) {
            EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ ") + path + J(" は開けません"));
        }
    }
    // On Linux, /proc/self/mem opens but reading it from offset 0 fails, which drives the
    // read-error path in both thread modes.
    for (TThreads threads : kThreads) {
        try {
            TLogStream log("/proc/self/mem", TLogStream::kBlockSize, engine::BestScanKind(),
                           threads);
            std::string_view line;
            int64_t chars;
            // The error may come from the constructor or from any Next. The try block covers both,
            // and FAIL runs only if the whole file reads without one.
            while (log.Next(line, chars)) {
            }
            FAIL() << "no error";
        } catch (const engine::EReadError& e) {
            EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ /proc/self/mem を読み込めません"));
        }
    }
}

// Builds the post list from the plain path as the reference, then again from streams of every
// block size and scanner.
TEST(LogStream, PostsDoNotDependOnTheBlockSize) {
    // A header, its date line and the body lines all cut by block boundaries: the pending post
    // must keep its own copy of what it needs.
    using namespace engine_test;
    const std::string log = Log({
        LongHeader("00001", "ABC00001", J("かもめ"), J("題名です")),
        DateLine("12", "98/04/01 21:40"),
        J("本文の一行目"),
        J("＞引用の行"),
        RoomLine(),
        ShortHeader("002", "XYZ00002", "hibari", "title"),
        DateLine(" 3", "99/12/31 23:59"),
        std::string(500, 'x'),
        kEndMark,
        LongHeader("00003", "ABC00001", J("かもめ２"), "third"),
        DateLine("12", "00/01/01 00:00"),
        "> quoted",
    });
    TempDir dir;
    const std::string path = dir.Write("log.txt", log);
    FakeQuoteMatcher matcher;
    engine::MesList want;
    engine::MakeMesListNew(&matcher, want, path);
    // The log holds three headers, and each must give one post.
    ASSERT_EQ(want.size(), 3u);
    for (size_t block : kBlocks) {
        for (TScanKind kind : Kinds()) {
            engine::MesList got;
            // Line kinds worked out by the reader (on its thread, if any) or by the builder.
            TLogStream stream(path, block, kind, block % 2 ? TThreads::Two : TThreads::One,
                              block % 3 ? &engine::LineKinds : nullptr);
            // This overload takes an already built stream and hands each post to the callback.
            engine::MakeMesListNew(
                &matcher, [&got](const engine::MesRecord& post) { got.push_back(post); }, stream);
            ASSERT_EQ(got.size(), want.size()) << block;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].Number, want[i].Number) << block;
                EXPECT_EQ(got[i].ID, want[i].ID) << block;
                EXPECT_EQ(got[i].Handle, want[i].Handle) << block;
                EXPECT_EQ(got[i].Title, want[i].Title) << block;
                EXPECT_EQ(got[i].RoomNo, want[i].RoomNo) << block;
                EXPECT_EQ(got[i].Posted, want[i].Posted) << block;
                EXPECT_EQ(got[i].PureChars, want[i].PureChars) << block;
                EXPECT_EQ(got[i].QuotedChars, want[i].QuotedChars) << block;
            }
        }
    }
    // Fixed values tie the counts to known numbers, so both paths cannot agree on a wrong count.
    EXPECT_EQ(want[0].QuotedChars, 5);
    EXPECT_EQ(want[1].PureChars, 5 + 500);
}

// Quoted when the line, as given, ends in 'z': what a pattern anchored at the tail sees.
class EndsInZ : public engine::TQuoteMatcher {
public:
    // Returns 1 only when the last byte handed in is 'z'. When a line is cut to its head, the
    // tail's 'z' is out of sight and the line does not match.
    int32_t Match(std::string_view line) const override {
        return !line.empty() && line.back() == 'z' ? 1 : 0;
    }
};

// The posts of path read keeping keep bytes of a line (SIZE_MAX: everything).
engine::MesList PostsKeeping(const std::string& path, size_t keep, size_t block = 4096,
                             TThreads threads = TThreads::One) {
    EndsInZ matcher;
    engine::MesList posts;
    // Always uses the best scanner and LineKinds. Only keep, block size and thread mode vary.
    TLogStream stream(path, block, engine::BestScanKind(), threads, &engine::LineKinds, keep);
    engine::MakeMesListNew(
        &matcher, [&posts](const engine::MesRecord& post) { posts.push_back(post); }, stream);
    return posts;
}

TEST(LogStream, PostsUpToTheKeptLengthAreThoseOfWholeLines) {
    // Lines of exactly the kept length are read as a whole; one byte more and the rule shows: a
    // line is judged by its head (a room line is then text, the quote test misses the tail's
    // 'z'), while every character still counts, the title's too.
    using namespace engine_test;
    // The lengths tried are kLineKeep - 1, kLineKeep, kLineKeep + 1 and kLineKeep + 1000 bytes, so
    // they fall on both sides of the keep.
    const size_t keep = engine::kLineKeep;
    // Pads head with fill up to exactly n bytes, with tail at the end. For example, sized(">", 10,
    // 'q', "z") is ">qqqqqqqqz". n must be at least the size of head plus tail.
    auto sized = [](std::string head, size_t n, char fill, const std::string& tail) {
        return head + std::string(n - head.size() - tail.size(), fill) + tail;
    };
    const std::string header = LongHeader("00001", "ABC00001", J("かもめ"), "");
    const std::string room = "- MES(12): ";
    const std::string roomTail = " 98/10/01 -";
    TempDir dir;
    for (size_t n : {keep - 1, keep, keep + 1, keep + 1000}) {
        const std::string path = dir.Write(
            "log.txt", Log({sized(header, n, 'T', ""), DateLine(" 1", "98/04/01 21:40"),
                            sized(">", n, 'q', "z"), sized(room, n, 'r', roomTail), "body"}));
        const engine::MesList whole = PostsKeeping(path, SIZE_MAX);
        ASSERT_EQ(whole.size(), 1u);
        // The title is the header's padding of 'T' bytes, which is n - header.size() characters.
        const int64_t title = static_cast<int64_t>(n - header.size());
        // With whole lines, the pure count is the title plus the 4 characters of "body". The
        // quoted line goes wholly to QuotedChars as n characters, and the room line counts for
        // neither.
        EXPECT_EQ(whole[0].PureChars, title + 4);
        EXPECT_EQ(whole[0].QuotedChars, static_cast<int64_t>(n));
        for (TThreads threads : kThreads) {
            const engine::MesList kept = PostsKeeping(path, keep, TLogStream::kBlockSize, threads);
            ASSERT_EQ(kept.size(), 1u) << n;
            // The stored title is cut to kTitleLimit in every case, while its full length still
            // enters the counts.
            EXPECT_EQ(kept[0].Title, std::string(engine::kTitleLimit, 'T')) << n;
            if (n <= keep) {
                EXPECT_EQ(kept[0].PureChars, whole[0].PureChars) << n;
                EXPECT_EQ(kept[0].QuotedChars, whole[0].QuotedChars) << n;
            } else {
                const int64_t roomChars = engine::CountCharsBytewise(sized(room, n, 'r', roomTail));
                // Once n > keep, the quoted line no longer matches, so its n characters turn pure.
                // The room line is no longer recognised and counts as text.
                EXPECT_EQ(kept[0].PureChars, title + static_cast<int64_t>(n) + roomChars + 4) << n;
                EXPECT_EQ(kept[0].QuotedChars, 0) << n;
            }
        }
    }
}

// Checks that a header's counted title matches its parsed title across random handles, titles,
// separators, keeps and block sizes.
TEST(LogStream, TitlesCountWhateverTheHandleHolds) {
    // A header's title is counted as the line's count less the part before the title: random
    // handles and titles of pair bytes, blanks and spaces, cut or not by the kept length.
    using namespace engine_test;
    const unsigned char bytes[] = {' ',  ' ',  'a',  0x81, 0x40, 0x82, 0x60, 0x7F,
                                   0x80, 0xA0, 0xE0, 0xFC, 0x09, 0x00, 0xDF, 0x9F};
    std::mt19937 rng(5);
    TempDir dir;
    for (int t = 0; t < 300; ++t) {
        auto random = [&](size_t n) {
            std::string s(n, ' ');
            for (char& c : s) c = static_cast<char>(bytes[rng() % sizeof bytes]);
            return s;
        };
        const bool isLong = t % 2 == 0;
        // The handle fills its 16 bytes; the byte before the title is the separator or not.
        const std::string handle = random(16), title = random(2 + rng() % 300);
        // The separator is a space in two draws of three, and otherwise any byte from the pool.
        const char sep = rng() % 3 ? ' ' : static_cast<char>(bytes[rng() % sizeof bytes]);
        const std::string line = isLong ? LongHeader("00001", "ABC00001", handle, title, sep)
                                        : ShortHeader("001", "ABC00001", handle, title, sep);
        // The header must still be recognised with these random bytes, or the checks below would
        // test nothing.
        ASSERT_TRUE(isLong ? engine::IsLongHeader(line) : engine::IsShortHeader(line));
        // The view points into line, which outlives every use of full below.
        const std::string_view full =
            isLong ? engine::ParseLongHeader(line).Title : engine::ParseShortHeader(line).Title;
        const std::string path =
            dir.Write("log.txt", Log({line, DateLine(" 1", "98/04/01 21:40")}));
        // SIZE_MAX reads whole lines. A keep of 60 can cut the header inside the handle or the
        // title.
        for (size_t keep : {SIZE_MAX, size_t{60}}) {
            // A random block size of 1 to 100 moves the block boundaries through the header as
            // well.
            const engine::MesList posts = PostsKeeping(path, keep, 1 + rng() % 100);
            ASSERT_EQ(posts.size(), 1u) << t;
            EXPECT_EQ(posts[0].PureChars, engine::CountCharsBytewise(full))
                << t << ", keep " << keep;
        }
    }
}

}  // namespace
