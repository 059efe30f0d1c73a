// TRunControl: a run's progress in bytes and its cancellation, both at block boundaries only,
// over small logs (one block, read by the caller) and generated ones (many blocks, read by the
// reader thread where there are two cores). And cancellation where no block boundary comes: in
// a line that never ends, in a wait for input that never comes, in a quote test that runs long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/log_generator.h"
#include "engine/errors.h"
#include "engine/post_list.h"
#include "engine/report.h"
#include "engine/tally_run.h"
#include "engine/text_reader.h"
#include "engine_test_util.h"
#include "sjis/convert.h"

using namespace engine;
using namespace engine_test;

namespace {

std::string Generated(const TempDir& dir, const std::string& name, unsigned long long bytes,
                      unsigned seed) {
    bench::TLogShape shape;
    shape.Bytes = bytes;
    shape.Seed = seed;
    std::string log;
    bench::GenerateLog(shape, [&](const std::string& block) { log += block; });
    return dir.Write(name, log);
}

std::vector<std::string> ReportOf(const TTallyResult& result) {
    std::vector<std::string> lines;
    WriteReport(result, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

uint64_t SizeOf(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const std::string& p : paths) total += std::filesystem::file_size(p);
    return total;
}

size_t LineCount(const std::string& path) {
    size_t lines = 0;
    std::ifstream in(path, std::ios::binary);
    for (std::string l; std::getline(in, l);) ++lines;
    return lines;
}

class RunControl : public ::testing::Test {
protected:
    void SetUp() override {
        small = dir.Write(
            "small.log",
            Log({LongHeader("00010", "ABC01234", J("たろう"), J("こんにちは")),
                 DateLine(" 3", "98/04/01 09:15"), J("本日は晴天なり"), J("> 引用された行")}));
        big = Generated(dir, "big.log", 5'000'000, 7);
        empty = dir.Write("empty.log", "");
        // Read as UTF-8, progress counts the bytes as stored, not as converted.
        std::ifstream in(big, std::ios::binary);
        const std::string bigBytes((std::istreambuf_iterator<char>(in)), {});
        bigUtf8 = dir.Write("big-utf8.log", sjis::Cp932ToUtf8(bigBytes));
        request.QuoteMatcher = &matcher;
    }

    TempDir dir;
    FakeQuoteMatcher matcher;
    TallyRequest request;
    std::string small, big, empty, bigUtf8;
};

// The bytes told never go back, end at every byte of the logs, and come once per block or so,
// not per line; the result is the one a run without control gives.
TEST_F(RunControl, ProgressCountsEveryByteOncePerBlock) {
    const std::vector<std::vector<std::string>> cases = {
        {small}, {big}, {small, big, empty, small}, {empty}, {small, bigUtf8}};
    for (const std::vector<std::string>& files : cases) {
        SCOPED_TRACE(files.size());
        request.CheckedFiles = files;
        std::vector<uint64_t> told;
        TRunControl control;
        control.Progress = [&told](uint64_t read) { told.push_back(read); };
        const TTallyResult watched = MakeTallyResult(request, control);
        EXPECT_EQ(ReportOf(watched), ReportOf(MakeTallyResult(request)));

        ASSERT_FALSE(told.empty());
        for (size_t i = 1; i < told.size(); ++i) EXPECT_LE(told[i - 1], told[i]) << i;
        EXPECT_EQ(told.back(), SizeOf(files));
        size_t lines = 0, blocks = 0;
        for (const std::string& f : files) {
            lines += LineCount(f);
            blocks += std::filesystem::file_size(f) / TLogStream::kBlockSize;
        }
        // A batch ends at a read, at 8192 lines or at the end: per file one call before it, one
        // per batch and one after the last.
        EXPECT_LE(told.size(), files.size() * 4 + blocks + lines / 8192);
        if (lines > 1000) {
            EXPECT_LT(told.size() * 100, lines);
        }
    }
}

TEST_F(RunControl, CancelledBeforeTheRunReadsNothing) {
    request.CheckedFiles = {big, small};
    std::atomic<bool> cancel{true};
    std::vector<uint64_t> told;
    TRunControl control;
    control.Cancel = &cancel;
    control.Progress = [&told](uint64_t read) { told.push_back(read); };
    EXPECT_THROW(MakeTallyResult(request, control), ERunCancelled);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(matcher.calls, 0);
}

// Cancelled at some block of some file (set from the progress call, as another thread would set
// it between two blocks): the run ends at the next block, before the rest is read.
TEST_F(RunControl, CancelledMidwayEndsAtTheNextBlock) {
    const uint64_t total = SizeOf({small, big, small});
    for (const uint64_t at : {uint64_t{1}, total / 3, total - 1}) {
        SCOPED_TRACE(at);
        request.CheckedFiles = {small, big, small};
        std::atomic<bool> cancel{false};
        std::vector<uint64_t> told;
        TRunControl control;
        control.Cancel = &cancel;
        control.Progress = [&](uint64_t read) {
            told.push_back(read);
            if (read >= at) cancel = true;
        };
        EXPECT_THROW(MakeTallyResult(request, control), ERunCancelled);
        ASSERT_FALSE(told.empty());
        EXPECT_GE(told.back(), at);  // no call after the one that cancelled
        if (told.size() > 1) {
            EXPECT_LT(told[told.size() - 2], at);
        }
    }
}

// A failure of the run is still the failure, cancellation or not asked for.
TEST_F(RunControl, FailuresPassThrough) {
    request.CheckedFiles = {small, dir.Path("missing.log")};
    std::atomic<bool> cancel{false};
    TRunControl control;
    control.Cancel = &cancel;
    EXPECT_THROW(MakeTallyResult(request, control), EFOpenError);
}

// Sets a flag from another thread a little later, as the window's キャンセル does.
class TLaterCancel {
public:
    explicit TLaterCancel(std::atomic<bool>& flag)
        : thread_([&flag] {
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
              flag = true;
          }) {}
    ~TLaterCancel() { thread_.join(); }

private:
    std::thread thread_;
};

// What never ends by itself: reading it to the end would take for ever (or hours), so a test
// that ends at all shows the cancel was heard inside it. Each is read by the caller and by the
// reader thread.
TEST_F(RunControl, CancelReachesInsideLinesAndWaitsThatNeverEnd) {
    // A log whose last line is a terabyte of NUL (holes, so it takes no room), as a crashed
    // machine leaves one but longer; a FIFO nobody writes to; a device that never ends.
    const std::string sparse = dir.Write(
        "sparse.log",
        Log({LongHeader("00010", "ABC01234", J("たろう"), "t"), DateLine(" 3", "98/04/01 09:15")}));
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{1} << 40), 0);
    const std::string fifo = dir.Path("fifo.log");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {sparse, fifo, std::string("/dev/zero")}) {
        for (const TLogStream::TThreads threads :
             {TLogStream::TThreads::One, TLogStream::TThreads::Two}) {
            SCOPED_TRACE(path + (threads == TLogStream::TThreads::One ? " one" : " two"));
            std::atomic<bool> cancel{false};
            TLaterCancel later(cancel);
            EXPECT_THROW(
                {
                    TLogStream log(path, TLogStream::kBlockSize, BestScanKind(), threads, nullptr,
                                   kLineKeep, TInputEncoding::Auto, &cancel);
                    std::string_view line;
                    int64_t chars;
                    while (log.Next(line, chars)) {
                    }
                },
                ERunCancelled);
        }
        // The whole run, as the window makes it, and a listing of its posts.
        request.CheckedFiles = {small, path};
        for (const bool listing : {false, true}) {
            std::atomic<bool> cancel{false};
            TLaterCancel later(cancel);
            TRunControl control;
            control.Cancel = &cancel;
            struct : TPostListener {
                void Post(const TListedPost&) override {}
            } none;
            EXPECT_THROW(listing ? static_cast<void>(ListPosts(request, {}, none, control))
                                 : static_cast<void>(MakeTallyResult(request, control)),
                         ERunCancelled)
                << path << (listing ? " listed" : " tallied");
        }
    }
}

// A stream given up without a cancel (the run failed elsewhere) does not wait for a writer that
// never comes: its reader thread hears the stream's end.
TEST_F(RunControl, AStreamEndsWhileItsReaderWaitsForInput) {
    const std::string fifo = dir.Path("fifo.log");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        TLogStream log(fifo, TLogStream::kBlockSize, BestScanKind(), TLogStream::TThreads::Two);
        ASSERT_TRUE(log.Threaded());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A FIFO still reads as it always did once a writer comes: lines, then the end when it goes.
    std::thread writer([&fifo] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "one\r\ntwo", 8), 8);
        ::close(fd);
    });
    std::vector<std::string> lines;
    {
        TLogStream log(fifo);
        std::string_view line;
        int64_t chars;
        while (log.Next(line, chars)) lines.emplace_back(line);
    }
    writer.join();
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

// A quote test that would run until cancelled (a search through a long line): the run's flag
// reaches it, and the run ends cancelled.
class TUntilCancelled : public TQuoteMatcher {
public:
    int32_t Match(std::string_view) const override { return 0; }
    int32_t MatchCancellable(std::string_view, const std::atomic<bool>& cancel) const override {
        ++asked;
        while (!cancel.load()) std::this_thread::yield();
        return -1;
    }
    mutable std::atomic<int> asked{0};
};

TEST_F(RunControl, CancelReachesAQuoteTestThatRunsLong) {
    const TUntilCancelled slow;
    request.QuoteMatcher = &slow;
    request.CheckedFiles = {small};
    std::atomic<bool> cancel{false};
    TLaterCancel later(cancel);
    TRunControl control;
    control.Cancel = &cancel;
    EXPECT_THROW(MakeTallyResult(request, control), ERunCancelled);
    EXPECT_EQ(slow.asked.load(), 1);
    // Without a cancel flag the test is the plain one.
    request.CheckedFiles = {small};
    EXPECT_NO_THROW(MakeTallyResult(request));
    EXPECT_EQ(slow.asked.load(), 1);
}

}  // namespace
