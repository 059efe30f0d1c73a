// TTallyJob: one tally run on a thread of its own, so that the window keeps painting while it
// runs and can stop it.
//
// The job owns all that the run reads: a copy of the request and a quote matcher of its own,
// made on the job's thread by its factory: over the window's automaton, shared (it never changes
// once compiled, and stays as long as the job holds it whatever the window's pattern does
// meanwhile), or compiled there from the pattern in force.
// From outside, only the bytes read so far are read and a stop is asked; the outcome is taken
// once, after finished has been called. The report's lines and the chart data are made on the
// job's thread too, so the window only puts them in.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/background_work.h"
#include "app/run_posts.h"
#include "engine/quote_matcher.h"
#include "engine/tally_request.h"
#include "engine/tally_result.h"
#include "exports/chart_data.h"
#include "regex/awkstr.h"
#include "words/words_result.h"

namespace app {

class TTallyJob : public TBackgroundWork {
public:
    // Builds the quote test of a run from the pattern in force (CP932); called on the job's
    // thread.
    using TMatcherFactory =
        std::function<std::unique_ptr<engine::TQuoteMatcher>(const std::string& cp932Pattern)>;
    // The pattern component compiled from the pattern, as the window's own is.
    static TMatcherFactory PatternMatcher();
    // The pattern as the window has it compiled already (taken on the window's thread): nothing
    // is compiled again, and a big automaton is not held twice.
    static TMatcherFactory CompiledPattern(TAWKPattern pattern);

    enum class TEnd { Done, Cancelled, Failed };
    struct TOutcome {
        TEnd End = TEnd::Failed;
        engine::TTallyResult Result;      // Done
        std::vector<std::string> Report;  // Done: the report's lines (CP932)
        exports::TChartData Charts;       // Done
        // Done, when asked for: the run's post index, the logs as they stood and the quote test.
        std::shared_ptr<TRunPosts> Posts;
        // Done, with art posts left out: the art posts found (no words counted).
        std::shared_ptr<words::TWordsResult> Art;
        std::exception_ptr Failure;  // Failed: what the run raised
    };

    // Starts the run at once. The request's quote matcher is not used: the job makes its own
    // with matcher(cp932Pattern). finished is called on the job's thread as its last act.
    // keepPosts: the run's posts are kept for listing (TOutcome::Posts). excludeArt: art posts
    // are left out of the ranking, as velk-tally --exclude-art leaves them.
    TTallyJob(engine::TallyRequest request, std::string cp932Pattern, TMatcherFactory matcher,
              std::function<void()> finished, bool keepPosts = false, bool excludeArt = false);
    // Stops the run if it still goes on and waits for its thread.
    ~TTallyJob() override;
    TTallyJob(const TTallyJob&) = delete;
    TTallyJob& operator=(const TTallyJob&) = delete;

    // Asks the run to stop at its next block; it then ends Cancelled (unless it ended already).
    void Cancel() override { cancel_.store(true, std::memory_order_relaxed); }
    // The bytes of the checked logs read so far, and their sizes together (0 until known, or
    // when no log has a size, such as a pipe).
    uint64_t BytesRead() const override { return read_.load(std::memory_order_relaxed); }
    uint64_t BytesTotal() const override { return total_.load(std::memory_order_relaxed); }
    bool Finished() const override { return finished_.load(std::memory_order_acquire); }
    // The outcome, once: waits for the thread, so it may be called as soon as finished was.
    TOutcome TakeOutcome();

private:
    void Run();

    engine::TallyRequest request_;
    std::string pattern_;
    TMatcherFactory matcher_;
    std::function<void()> finishedCall_;
    bool keepPosts_;
    bool excludeArt_;
    std::atomic<bool> cancel_{false};
    std::atomic<uint64_t> read_{0};
    std::atomic<uint64_t> total_{0};
    std::atomic<bool> finished_{false};
    TOutcome outcome_;
    std::thread thread_;  // last: started when all the rest is in place
};

}  // namespace app
