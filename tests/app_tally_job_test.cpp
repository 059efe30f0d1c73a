// TTallyJob: a run on its own thread. Its outcome is the run's result with the report and the
// chart data made from it; a cancel or a failure ends it instead; the job's end is told once
// and its destruction stops a run still going.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/tally_job.h"
#include "app_test_util.h"
#include "engine/awk_quote_matcher.h"
#include "engine/errors.h"
#include "engine/report.h"
#include "engine/tally_run.h"
#include "engine_test_util.h"
#include "exports/chart_data.h"
#include "regex/awkstr.h"

namespace {

using app::TTallyJob;
using app_test::J;
using app_test::TempFolder;
using app_test::WriteFile;

const std::string kLog = engine_test::Log(
    {engine_test::LongHeader("00001", "ABC01234", J("たろう"), J("こんにちは")),
     engine_test::DateLine(" 1", "98/04/01 09:15"), J("本日は晴天なり"), J("> 引用された行"),
     engine_test::LongHeader("00002", "XYZ00001", J("はなこ"), "Re:"),
     engine_test::DateLine(" 1", "98/04/02 23:59"), J("はい")});

// The job's end, as the window hears it: once, on another thread.
class TEnd {
public:
    std::function<void()> Call() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++calls_;
            onThread_ = std::this_thread::get_id() != main_;
            ended_.notify_all();
        };
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::seconds(60), [this] { return calls_ > 0; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    bool OnThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return onThread_;
    }

private:
    std::thread::id main_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable ended_;
    int calls_ = 0;
    bool onThread_ = false;
};

// A quote test held at its first line until opened.
class TGate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        opened_.wait(lock, [this] { return open_; });
    }
    bool Waiting() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }
    std::atomic<int> Lines{0};  // lines tested after the gate

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false, waiting_ = false;
};

class TGatedMatcher : public engine::TQuoteMatcher {
public:
    TGatedMatcher(TGate& gate, std::unique_ptr<engine::TQuoteMatcher> inner)
        : gate_(gate), inner_(std::move(inner)) {}
    int32_t Match(std::string_view line) const override {
        gate_.Wait();
        ++gate_.Lines;
        return inner_->Match(line);
    }

private:
    TGate& gate_;
    std::unique_ptr<engine::TQuoteMatcher> inner_;
};

TTallyJob::TMatcherFactory Gated(TGate& gate) {
    return [&gate](const std::string& pattern) -> std::unique_ptr<engine::TQuoteMatcher> {
        return std::make_unique<TGatedMatcher>(gate, TTallyJob::PatternMatcher()(pattern));
    };
}

class TallyJob : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "a.log", kLog);
        WriteFile(dir / "b.log", kLog + kLog);
        request.CheckedFiles = {dir / "a.log", dir / "b.log"};
    }
    TempFolder dir;
    engine::TallyRequest request;
    const std::string pattern = J("^[ 　]*[>|＞｜》〉≫].*$");
};

// Done: what the same run gives on this thread, with the pattern it was given, its report and
// its chart data.
TEST_F(TallyJob, DoneGivesTheRunsResultReportAndCharts) {
    TEnd end;
    TTallyJob job(request, pattern, TTallyJob::PatternMatcher(), end.Call());
    ASSERT_TRUE(end.Wait());
    EXPECT_TRUE(job.Finished());
    EXPECT_TRUE(end.OnThread());
    const TTallyJob::TOutcome outcome = job.TakeOutcome();
    EXPECT_EQ(outcome.End, TTallyJob::TEnd::Done);
    EXPECT_EQ(job.BytesTotal(), 3 * kLog.size());
    EXPECT_EQ(job.BytesRead(), 3 * kLog.size());

    TAWKStr awk;
    awk.SetRegExp(pattern);
    const engine::TAWKStrQuoteMatcher matcher(awk);
    request.QuoteMatcher = &matcher;
    std::vector<std::string> report;
    engine::MakeMesCount(request, [&report](const std::string& l) { report.push_back(l); });
    EXPECT_EQ(outcome.Report, report);
    EXPECT_EQ(outcome.Result.QuotePattern, pattern);
    const engine::TTallyResult here = engine::MakeTallyResult(request);
    EXPECT_EQ(outcome.Result.Totals, here.Totals);
    EXPECT_GT(here.Totals.QuotedChars, 0);
    EXPECT_EQ(outcome.Charts.Files.Posts, (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(outcome.Charts.Members.Names.size(), 2u);
    EXPECT_EQ(end.Calls(), 1);
}

// The window's pattern as compiled: the job matches with that automaton, which it keeps when the
// component that compiled it goes on to other patterns or is gone, and reports the same as a
// matcher compiled on the job's thread.
TEST_F(TallyJob, CompiledPatternIsSharedAndOutlivesItsComponent) {
    auto awk = std::make_unique<TAWKStr>();
    awk->SetRegExp(pattern);
    const TAWKPattern compiled = awk->Pattern();
    const int compiles = awk->CompileCount();
    // Other patterns push it out of the cache, and the component goes.
    for (int i = 0; i < 40; ++i) awk->SetRegExp("other" + std::to_string(i));
    EXPECT_EQ(awk->CompileCount(), compiles + 40);
    awk.reset();

    TEnd sharedEnd, ownEnd;
    TTallyJob shared(request, pattern, TTallyJob::CompiledPattern(compiled), sharedEnd.Call());
    TTallyJob own(request, pattern, TTallyJob::PatternMatcher(), ownEnd.Call());
    ASSERT_TRUE(sharedEnd.Wait());
    ASSERT_TRUE(ownEnd.Wait());
    const TTallyJob::TOutcome a = shared.TakeOutcome(), b = own.TakeOutcome();
    ASSERT_EQ(a.End, TTallyJob::TEnd::Done);
    EXPECT_EQ(a.Report, b.Report);
    EXPECT_GT(a.Result.Totals.QuotedChars, 0);
    EXPECT_EQ(a.Result.Totals.QuotedChars, b.Result.Totals.QuotedChars);
}

TEST_F(TallyJob, FailureIsKeptForTheWindowToShow) {
    request.CheckedFiles.push_back(dir / "missing.log");
    TEnd end;
    TTallyJob job(request, pattern, TTallyJob::PatternMatcher(), end.Call());
    ASSERT_TRUE(end.Wait());
    const TTallyJob::TOutcome outcome = job.TakeOutcome();
    EXPECT_EQ(outcome.End, TTallyJob::TEnd::Failed);
    EXPECT_TRUE(outcome.Report.empty());
    EXPECT_THROW(std::rethrow_exception(outcome.Failure), engine::EFOpenError);
}

// Cancelled while held at its first line: it ends Cancelled, with nothing of the run.
TEST_F(TallyJob, CancelEndsTheRunWithNothing) {
    TGate gate;
    TEnd end;
    TTallyJob job(request, pattern, Gated(gate), end.Call());
    while (!gate.Waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(job.Finished());
    EXPECT_EQ(job.BytesTotal(), 3 * kLog.size());
    job.Cancel();
    gate.Open();
    ASSERT_TRUE(end.Wait());
    const TTallyJob::TOutcome outcome = job.TakeOutcome();
    EXPECT_EQ(outcome.End, TTallyJob::TEnd::Cancelled);
    EXPECT_TRUE(outcome.Report.empty());
    EXPECT_TRUE(outcome.Result.Members.empty());
    EXPECT_FALSE(outcome.Failure);
}

// Destroyed while its run goes on: the run is stopped and its thread waited for.
TEST_F(TallyJob, DestructionStopsARunStillGoing) {
    int all = 0;  // the lines a whole run tests
    {
        TGate open;
        open.Open();
        TEnd end;
        TTallyJob job(request, pattern, Gated(open), end.Call());
        ASSERT_TRUE(end.Wait());
        all = open.Lines;
    }
    TGate gate;
    TEnd end;
    std::thread opener;
    {
        TTallyJob job(request, pattern, Gated(gate), end.Call());
        while (!gate.Waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.Open();
        });
    }
    opener.join();
    EXPECT_EQ(end.Calls(), 1);
    // Lines of the first log (a third of them) were in hand when the stop came; the second's
    // were never tested.
    EXPECT_GT(gate.Lines, 0);
    EXPECT_LE(gate.Lines * 3, all);
}

}  // namespace
