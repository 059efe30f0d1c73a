// Memory of the tally on lines without end: a log read through a pipe, hundreds of megabytes in a
// few lines, must cost no more than a few blocks and the kept head of a line, with the count of
// every line exact. Memory is measured by a counting operator new (this program's own, so no other
// test pays for it), which sees every allocation, the reader thread's included; nothing is timed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli/line_text.h"
#include "engine/awk_quote_matcher.h"
#include "engine/post_records.h"
#include "engine/text_reader.h"
#include "engine_test_util.h"
#include "regex/awkstr.h"

namespace {

std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};
// Room before each block for its size, keeping the alignment malloc gives.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t n) {
    char* base = static_cast<char*>(std::malloc(n + kHeader));
    if (base == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(base) = n;
    const size_t live = g_live.fetch_add(n) + n;
    size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return base + kHeader;
}

void Release(void* p) {
    if (p == nullptr) return;
    char* base = static_cast<char*>(p) - kHeader;
    g_live.fetch_sub(*reinterpret_cast<size_t*>(base));
    std::free(base);
}

}  // namespace

void* operator new(size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace {

using namespace engine_test;

constexpr size_t kMiB = size_t{1} << 20;

// A log made of pieces: text, or a byte (or a few bytes) repeated, count bytes in all (written
// a block at a time, never held whole).
struct Piece {
    std::string text;
    char fill = 0;
    size_t count = 0;
    std::string fills{};  // the bytes repeated instead of fill, when given
};

// Writes the pieces into a pipe from a thread of its own; the run reads /proc/self/fd/N.
class PipeLog {
public:
    explicit PipeLog(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {
        ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not kill the test
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        read_ = fds[0];
        writer_ = std::thread([this, fd = fds[1]] {
            std::string fill;
            auto put = [&](const char* p, size_t n) {
                while (n > 0) {
                    const ssize_t k = ::write(fd, p, n);
                    if (k <= 0) return false;
                    p += k;
                    n -= static_cast<size_t>(k);
                }
                return true;
            };
            bool ok = true;
            for (const Piece& piece : pieces_) {
                ok = ok && put(piece.text.data(), piece.text.size());
                if (piece.count > 0) {
                    const std::string unit =
                        piece.fills.empty() ? std::string(1, piece.fill) : piece.fills;
                    fill.clear();
                    while (fill.size() + unit.size() <= kMiB) fill += unit;
                }
                for (size_t left = piece.count; ok && left > 0;) {
                    const size_t n = std::min(left, fill.size());
                    ok = put(fill.data(), n);
                    left -= n;
                }
            }
            ::close(fd);
        });
    }
    ~PipeLog() {
        ::close(read_);  // a writer still writing stops at a broken pipe
        writer_.join();
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(read_); }
    size_t Size() const {
        size_t n = 0;
        for (const Piece& p : pieces_) n += p.text.size() + p.count;
        return n;
    }

private:
    std::vector<Piece> pieces_;
    int read_ = -1;
    std::thread writer_;
};

TEST(MemoryBounds, EndlessLinesCostConstantMemory) {
    // Four long lines: a body line of letters, a header whose title runs on, a quoted line, and a
    // tail of NUL bytes with no line end, as a crashed machine leaves a log.
    const size_t letters = 160 * kMiB, title = 48 * kMiB, quoted = 48 * kMiB, nuls = 160 * kMiB;
    const std::vector<Piece> pieces = {
        {Log({LongHeader("00001", "ABC00001", J("かもめ"), "title"),
              DateLine(" 1", "98/04/01 21:40")})},
        {"", 'x', letters},
        {"\r\n" + LongHeader("00002", "ABC00002", J("ひばり"), "t")},
        {"", 'y', title},
        {"\r\n" + DateLine(" 1", "98/04/02 21:40") + "\r\n> "},
        {"", 'q', quoted},
        {"\r\n" + std::string("z")},
        {"", '\0', nuls},
    };
    // The default quote pattern, and one whose failing search follows every run at once on the
    // long lines: its memory follows the automaton, never the length of the text it gets.
    const std::string patterns[] = {J("^[ 　]*[>|＞｜》〉≫].*$"), "x*w"};
    for (const std::string& pattern : patterns) {
        TAWKStr awk;
        awk.SetRegExp(pattern);
        const engine::TAWKStrQuoteMatcher matcher(awk);
        std::vector<engine::MesRecord> posts;
        size_t streamed = 0;
        const size_t before = g_live.load();
        g_peak.store(before);
        {
            PipeLog log(pieces);
            streamed = log.Size();
            engine::MakeMesListNew(
                &matcher, [&posts](const engine::MesRecord& p) { posts.push_back(p); }, log.Path());
        }
        const size_t peak = g_peak.load() - before;
        RecordProperty("peak_bytes_" + std::to_string(&pattern - patterns), std::to_string(peak));
        ASSERT_LT(peak, 40 * kMiB)
            << "of a log of " << streamed / kMiB << " MiB, pattern " << pattern;
        ASSERT_EQ(posts.size(), 2u);
        EXPECT_EQ(posts[0].PureChars, static_cast<int64_t>(5 + letters));
        EXPECT_EQ(posts[0].QuotedChars, 0);
        EXPECT_EQ(posts[1].Title, "t" + std::string(41, 'y'));
        const bool byDefault = pattern == patterns[0];
        EXPECT_EQ(posts[1].PureChars,
                  static_cast<int64_t>(1 + title + 1 + (byDefault ? 0 : 1 + quoted)));
        EXPECT_EQ(posts[1].QuotedChars, static_cast<int64_t>(byDefault ? 1 + quoted : 0));
    }
}

// The same on a log kept in UTF-8: the line keep holds on the converted text, and the counts are
// those of the characters, however many bytes each took.
TEST(MemoryBounds, EndlessConvertedLinesCostConstantMemory) {
    const std::string a = "\xE3\x81\x82";  // あ in UTF-8
    const size_t kana = 96 * kMiB, letters = 64 * kMiB, emoji = 64 * kMiB;
    const std::vector<Piece> pieces = {
        {"\xEF\xBB\xBF" +
         sjis::Cp932ToUtf8(Log({LongHeader("00001", "ABC00001", J("かもめ"), "title"),
                                DateLine(" 1", "98/04/01 21:40")}))},
        {"", 0, kana, a},
        {"\r\n"},
        {"", 'x', letters},
        {"\r\n> "},
        {"", 0, emoji, "\xF0\x9F\x98\x80"},
    };
    TAWKStr awk;
    awk.SetRegExp(J("^[ 　]*[>|＞｜》〉≫].*$"));
    const engine::TAWKStrQuoteMatcher matcher(awk);
    std::vector<engine::MesRecord> posts;
    const size_t before = g_live.load();
    g_peak.store(before);
    {
        PipeLog log(pieces);
        engine::MakeMesListNew(
            &matcher, [&posts](const engine::MesRecord& p) { posts.push_back(p); }, log.Path());
    }
    const size_t peak = g_peak.load() - before;
    RecordProperty("peak_bytes_converted", std::to_string(peak));
    ASSERT_LT(peak, 40 * kMiB);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].PureChars, static_cast<int64_t>(5 + kana / 3 + letters));
    EXPECT_EQ(posts[0].QuotedChars, static_cast<int64_t>(1 + emoji / 4));
}

// velk-match's lines: a line of 64 MiB, given as it is read (64 KiB at a time), costs its kept
// head and a few pieces, in UTF-8 and in hex alike; the head is the line's first 256 KiB.
TEST(MemoryBounds, VelkMatchKeepsTheHeadOfALongLine) {
    for (const bool hex : {false, true}) {
        SCOPED_TRACE(hex ? "hex" : "utf-8");
        // Hex digits, or UTF-8 with characters of three bytes that pieces cut through.
        const std::string piece = hex ? std::string(size_t{64} << 10, 'a')
                                      : std::string(size_t{16} << 10 | 1, 'a') + "あいう";
        std::string head;  // the line's kept head, converted whole
        while (head.size() < engine::kLineKeep)
            head += hex ? std::string(piece.size() / 2, '\xAA') : J(piece);
        head.resize(engine::kLineKeep);
        const size_t before = g_live.load();
        g_peak.store(before);
        {
            cli::TLineText line(hex);
            size_t given = 0;
            while (given < size_t{64} << 20) {
                ASSERT_EQ(line.Add(piece), cli::TLineText::TStatus::Ok);
                given += piece.size();
            }
            ASSERT_EQ(line.End(), cli::TLineText::TStatus::Ok);
            ASSERT_TRUE(line.Text() == head);
        }
        const size_t peak = g_peak.load() - before;
        RecordProperty(hex ? "peak_bytes_hex" : "peak_bytes_utf8", std::to_string(peak));
        EXPECT_LT(peak, 2 * kMiB);
    }
}

}  // namespace
