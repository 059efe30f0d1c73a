// LoadTextLines: line ends of every kind, block boundaries, odd bytes, and the two file errors.
#include <gtest/gtest.h>

#include <thread>

#include "engine/errors.h"
#include "engine/text_reader.h"
#include "engine_test_util.h"

using engine::LoadTextLines;
using engine::TTextLines;
using engine_test::J;
using engine_test::TempDir;

namespace {

// The views from ToVector are copied into strings so the result does not depend on lines, which is
// destroyed on return; the EXPECT also checks that Count agrees with the number of lines ToVector
// yields.
std::vector<std::string> Read(const TempDir& dir, const std::string& bytes) {
    TTextLines lines;
    LoadTextLines(dir.Write("log.txt", bytes), lines);
    std::vector<std::string> out;
    for (std::string_view l : lines.ToVector()) out.emplace_back(l);
    EXPECT_EQ(lines.Count(), out.size());
    return out;
}

using Lines = std::vector<std::string>;

// CR LF, LF and a lone CR each end a line, and a final line end adds no empty line: "X\r\n" gives
// {"X"} while "X\r\n\r\n" gives {"X", ""}; LF then CR is two ends, not one.
TEST(LoadTextLines, LineEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF, LF, no final end", "X\r\nY\nZ", {"X", "Y", "Z"}},
        {"CR then CR LF", "X\r\r\nY", {"X", "", "Y"}},
        {"LF CR is two ends", "X\n\rY", {"X", "", "Y"}},
        {"only CR LF", "\r\n", {""}},
        {"final lone CR", "X\r", {"X"}},
        {"final CR LF", "X\r\n", {"X"}},
        {"two final line ends", "X\r\n\r\n", {"X", ""}},
        {"empty file", "", {}},
        {"lone CRs", "a\rb\rc", {"a", "b", "c"}},
        {"blank lines", "\n\n\n", {"", "", ""}},
    };
    // One folder serves every case; Read writes log.txt again for each one.
    TempDir dir;
    for (const Case& c : cases) EXPECT_EQ(Read(dir, c.bytes), c.lines) << c.name;
}

TEST(LoadTextLines, ControlBytesAndNulStayInTheirLine) {
    TempDir dir;
    // The explicit length 3 is needed, because the constructor from a plain char pointer stops at
    // the NUL.
    const std::string withNul("a\0b", 3);
    // 0x1A, tab, backspace and NUL end no line and end no file; the last line, a lone NUL with no
    // line end, still counts as a line.
    EXPECT_EQ(Read(dir, "x\x1Ay\r\n\tz\x08\r\n" + withNul + "\r\n" + std::string(1, '\0')),
              (Lines{"x\x1Ay", "\tz\x08", withNul, std::string(1, '\0')}));
}

TEST(LoadTextLines, CrLfAcrossTheBlockBoundaryIsOneLineEnd) {
    // The CR is the 32768th byte and the LF the 32769th, where a block reader would cut.
    TempDir dir;
    // 32767 bytes put the CR at index 32767 and the LF at index 32768, one on each side of a
    // 32768-byte block.
    const std::string first(32767, 'a');
    const Lines got = Read(dir, first + "\r\nnext\r\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], first);
    EXPECT_EQ(got[1], "next");
    // And a CR LF one byte later or earlier.
    EXPECT_EQ(Read(dir, std::string(32768, 'b') + "\r\nc").size(), 2u);
    EXPECT_EQ(Read(dir, std::string(32766, 'b') + "\r\nc").size(), 2u);
}

TEST(LoadTextLines, LongLinesArriveWhole) {
    TempDir dir;
    std::string big;
    // Each line is longer than one 32768-byte block: 70000 bytes span three blocks, and the final
    // 100000-byte line has no line end.
    for (int i = 0; i < 35000; ++i) big += J("漢");  // 70000 bytes
    const Lines got = Read(dir, "head\r\n" + big + "\r\n" + std::string(100000, 'x'));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], big);
    EXPECT_EQ(got[2].size(), 100000u);
}

TEST(LoadTextLines, ManyBlocksKeepEveryLine) {
    // Lines of every length 0..199 with mixed ends over several blocks.
    TempDir dir;
    std::string bytes;
    Lines want;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 2000; ++i) {
        // Lengths cycle 0..199 and the end kind rotates with i % 3; an empty line that follows a
        // lone CR always gets CR LF here (i % 3 of 2 makes the next one 0), so no CR and LF meet
        // to merge two ends into one.
        std::string line(static_cast<size_t>(i % 200), static_cast<char>('A' + i % 26));
        want.push_back(line);
        bytes += line + ends[i % 3];
    }
    // More than three blocks make sure lines cross several block boundaries.
    ASSERT_GT(bytes.size(), 3 * 32768u);
    EXPECT_EQ(Read(dir, bytes), want);
}

TEST(LoadTextLines, MissingFileAndFolderCannotBeOpened) {
    TempDir dir;
    TTextLines lines;
    // A loaded two-line list lets the failing calls show that the list is emptied even when they
    // throw.
    LoadTextLines(dir.Write("old.txt", "a\r\nb"), lines);
    ASSERT_EQ(lines.Count(), 2u);
    // dir.Path("") names the folder itself, which fails to open just as a missing file does.
    for (const std::string& path : {dir.Path("missing.log"), dir.Path("")}) {
        try {
            LoadTextLines(path, lines);
            FAIL() << "no error for " << path;
        } catch (const engine::EFOpenError& e) {
            // The message puts the path between two fixed pieces of text.
            EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ ") + path + J(" は開けません"));
        }
        EXPECT_EQ(lines.Count(), 0u) << "the list is emptied first";
    }
}

// On Linux, /proc/self/mem opens, but a read at offset 0 fails with an I/O error because that
// address is not mapped; the test expects EReadError and no partial list.
TEST(LoadTextLines, FailingReadStopsInsteadOfTruncating) {
    // Reading this file fails with an I/O error although opening it succeeds.
    TTextLines lines;
    try {
        LoadTextLines("/proc/self/mem", lines);
        FAIL() << "no error";
    } catch (const engine::EReadError& e) {
        EXPECT_EQ(e.Message(), J("ﾌｧｲﾙ /proc/self/mem を読み込めません"));
    }
    EXPECT_EQ(lines.Count(), 0u);
}

TEST(LoadTextLines, ReadsFromAPipe) {
    // Not a regular file: no size known in advance, the buffer grows.
    TTextLines lines;
    int fds[2];
    // The writer needs its own thread: the roughly 300 KB written exceed a pipe's buffer, so
    // writing everything before reading would block forever.
    ASSERT_EQ(::pipe(fds), 0);
    std::string bytes;
    for (int i = 0; i < 30000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    std::thread writer([&] {
        size_t off = 0;
        while (off < bytes.size()) {
            // write may take fewer bytes than asked, so the loop goes on from off until all are
            // written or an error occurs.
            const ssize_t n = ::write(fds[1], bytes.data() + off, bytes.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    // The read end is opened by name through /proc/self/fd; the reader sees the end only once the
    // writer closes fds[1].
    LoadTextLines("/proc/self/fd/" + std::to_string(fds[0]), lines);
    writer.join();
    ::close(fds[0]);
    const auto v = lines.ToVector();
    ASSERT_EQ(v.size(), 30000u);
    // The last line's CR LF adds no empty line, so exactly 30000 lines come back.
    EXPECT_EQ(v[29999], "line 29999");
}

}  // namespace
