// TLogStream and the line-end scanners: every block size and every scanner variant cut the same
// lines with the same counts as the plain rules, whatever the block boundaries split.
#include <gtest/gtest.h>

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

std::vector<TScanKind> Kinds() {
    std::vector<TScanKind> out;
    for (TScanKind k : {TScanKind::Bytes, TScanKind::Sse2, TScanKind::Avx2})
        if (engine::ScanKindAvailable(k)) out.push_back(k);
    return out;
}

// The lines as the rules cut them: CR LF, CR and LF each end one; no empty last line.
Lines Split(const std::string& b) {
    Lines out;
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

using TThreads = TLogStream::TThreads;
const TThreads kThreads[] = {TThreads::One, TThreads::Two};

// Streams path and checks every line's count against the byte walk; returns the lines.
Lines Stream(const std::string& path, size_t block, TScanKind kind,
             TThreads threads = TThreads::One) {
    TLogStream log(path, block, kind, threads);
    EXPECT_EQ(log.Threaded(), threads == TThreads::Two);
    Lines out;
    std::string_view line;
    int64_t chars = -1;
    while (log.Next(line, chars)) {
        EXPECT_EQ(chars, engine::CountCharsBytewise(line))
            << "line " << out.size() << ", block " << block << ", " << ScanKindName(kind);
        out.emplace_back(line);
    }
    EXPECT_FALSE(log.Next(line, chars)) << "stays at the end";
    return out;
}

const size_t kBlocks[] = {1, 2, 3, 7, 63, 64, 65, 100, 129, 4096};

TEST(LogStream, BlockBoundaries) {
    // Each case is tried with every block size, so each boundary also falls elsewhere; the named
    // ones put it where the case says for block size 64 (the first block holds bytes 1-64).
    const std::string lead63(63, 'a');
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
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("log.txt", c.bytes);
        const Lines want = Split(c.bytes);
        for (TScanKind kind : Kinds())
            for (size_t block : kBlocks)
                for (TThreads threads : kThreads)
                    EXPECT_EQ(Stream(path, block, kind, threads), want)
                        << c.name << ", block " << block << ", " << ScanKindName(kind)
                        << (threads == TThreads::Two ? ", reader thread" : "");
    }
}

TEST(LogStream, RandomLogsAgreeWithTheRules) {
    // Bytes drawn from where the rules turn: line ends, pair bytes, 0x81 before 0x40/0x41, NUL.
    const unsigned char edges[] = {'\r', '\n', '\r', '\n', 0x81, 0x40, 0x41, 0x82, 0x60, 0x7F,
                                   0x80, 0xA0, 0xA1, 0xDF, 0xE0, 0xFC, 0xFF, 0x20, 0x00, 'a'};
    std::mt19937 rng(7);
    TempDir dir;
    for (int t = 0; t < 200; ++t) {
        std::string bytes(rng() % (t % 4 ? 700 : 5000), '\0');
        for (char& ch : bytes)
            ch = static_cast<char>(t % 3 ? edges[rng() % sizeof edges] : rng() % 256);
        const std::string path = dir.Write("log.txt", bytes);
        const Lines want = Split(bytes);
        for (TScanKind kind : Kinds())
            for (size_t block : {size_t{1}, size_t{5}, size_t{64}, size_t{65}, size_t{1000}})
                for (TThreads threads : kThreads)
                    ASSERT_EQ(Stream(path, block, kind, threads), want)
                        << t << ", block " << block << ", " << ScanKindName(kind)
                        << (threads == TThreads::Two ? ", reader thread" : "");
    }
}

TEST(LineScan, VariantsAgreeWithTheByteWalk) {
    // Stretch by stretch, with the state handed on, as the reader scans: the same line ends, the
    // same counts and the same state after each stretch.
    const unsigned char edges[] = {'\r', '\n', 0x81, 0x40, 0x41, 0x82, 0x60, 0x7F, 0x80,
                                   0xA0, 0xA1, 0xDF, 0xE0, 0xFF, 0x20, 0x00, 'a',  0x88};
    std::mt19937 rng(3);
    for (int t = 0; t < 2000; ++t) {
        std::vector<unsigned char> bytes(64 * (1 + rng() % 8) + rng() % 64 + 1);
        for (unsigned char& b : bytes) b = t % 2 ? edges[rng() % sizeof edges] : rng() % 256;
        for (TScanKind kind : Kinds()) {
            engine::TScanState want, got;
            size_t at = 0;
            while (at < bytes.size()) {
                // Whole chunks with a byte after them, or the rest as the last stretch.
                const size_t whole = (bytes.size() - at - 1) / 64 * 64;
                const bool last = whole == 0 || rng() % 4 == 0;
                const size_t n = last ? bytes.size() - at : 64 * (1 + rng() % (whole / 64));
                std::vector<uint32_t> ends1(n), ends2(n);
                std::vector<uint64_t> counts1(n), counts2(n);
                const size_t k1 = engine::ScanLineEnds(TScanKind::Bytes, &bytes[at], n, last, want,
                                                       ends1.data(), counts1.data());
                const size_t k2 = engine::ScanLineEnds(kind, &bytes[at], n, last, got, ends2.data(),
                                                       counts2.data());
                ASSERT_EQ(k1, k2) << t << " " << ScanKindName(kind);
                ends1.resize(k1), ends2.resize(k2), counts1.resize(k1), counts2.resize(k2);
                ASSERT_EQ(ends1, ends2) << t << " " << ScanKindName(kind);
                ASSERT_EQ(counts1, counts2) << t << " " << ScanKindName(kind);
                ASSERT_EQ(want.counted, got.counted) << t << " " << ScanKindName(kind);
                if (!last) {
                    ASSERT_EQ(want.trail, got.trail) << t << " " << ScanKindName(kind);
                    ASSERT_EQ(want.afterCR, got.afterCR) << t << " " << ScanKindName(kind);
                }
                at += n;
            }
        }
    }
}

TEST(LogStream, MemoryHoldsABlockAndTheLongestLine) {
    // Bounds with room to spare: the reader thread holds a few buffers at most.
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += J("本文の行です。") + std::to_string(i) + "\r\n";
    const std::string shortLines = dir.Write("short.log", bytes);
    const std::string longLine = dir.Write("long.log", "a\r\n" + std::string(50000, 'x') + "\r\nb");
    for (TThreads threads : kThreads) {
        const size_t buffers = threads == TThreads::Two ? 6 : 1;
        TLogStream log(shortLines, 4096, engine::BestScanKind(), threads);
        std::string_view line;
        int64_t chars;
        size_t n = 0;
        while (log.Next(line, chars)) ++n;
        EXPECT_EQ(n, 100000u);
        EXPECT_LT(log.BufferSize(), buffers * 3 * 4096u) << "a file of " << bytes.size();

        TLogStream log2(longLine, 4096, engine::BestScanKind(), threads);
        Lines got;
        while (log2.Next(line, chars)) got.emplace_back(line);
        EXPECT_EQ(got, (Lines{"a", std::string(50000, 'x'), "b"}));
        EXPECT_LT(log2.BufferSize(), buffers * 3 * 50000u);
    }
}

TEST(LogStream, ClosedEarlyWhileTheReaderThreadRunsAhead) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += "line " + std::to_string(i) + "\n";
    const std::string path = dir.Write("log.txt", bytes);
    for (int lines : {0, 1, 10000}) {
        TLogStream log(path, 1024, engine::BestScanKind(), TThreads::Two);
        std::string_view line;
        int64_t chars;
        for (int i = 0; i < lines; ++i) ASSERT_TRUE(log.Next(line, chars));
        if (lines > 0) {
            EXPECT_EQ(line, "line " + std::to_string(lines - 1));
        }
    }  // each destructor stops and joins the thread
}

TEST(LogStream, OpenAndReadFailures) {
    TempDir dir;
    for (const std::string& path : {dir.Path("missing.log"), dir.Path("")}) {
        try {
            TLogStream log(path);
            FAIL() << "no error for " << path;
        } catch (const engine::EFOpenError& e) {
            EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ ") + path + J(" は開けません"));
        }
    }
    for (TThreads threads : kThreads) {
        try {
            TLogStream log("/proc/self/mem", TLogStream::kBlockSize, engine::BestScanKind(),
                           threads);
            std::string_view line;
            int64_t chars;
            while (log.Next(line, chars)) {
            }
            FAIL() << "no error";
        } catch (const engine::EReadError& e) {
            EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ /proc/self/mem を読み込めません"));
        }
    }
}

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
    ASSERT_EQ(want.size(), 3u);
    for (size_t block : kBlocks) {
        for (TScanKind kind : Kinds()) {
            engine::MesList got;
            // Line kinds worked out by the reader (on its thread, if any) or by the builder.
            TLogStream stream(path, block, kind, block % 2 ? TThreads::Two : TThreads::One,
                              block % 3 ? &engine::LineKinds : nullptr);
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
    EXPECT_EQ(want[0].QuotedChars, 5);
    EXPECT_EQ(want[1].PureChars, 5 + 500);
}

}  // namespace
