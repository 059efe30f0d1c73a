// One tally run on its own thread.
#include "app/tally_job.h"

#include <sys/stat.h>

#include "engine/awk_quote_matcher.h"
#include "engine/errors.h"
#include "engine/post_reader.h"
#include "engine/report.h"
#include "engine/tally_run.h"
#include "regex/awkstr.h"
#include "words/words_run.h"

namespace app {

namespace {

// The pattern component and its quote test, owned together.
class TOwnPatternMatcher : public engine::TQuoteMatcher {
public:
    // The pattern is compiled here, when the factory is called on the job's thread from Run, so
    // the run gets its own component.
    explicit TOwnPatternMatcher(const std::string& cp932Pattern) { awk_.SetRegExp(cp932Pattern); }
    int32_t Match(std::string_view line) const override { return awk_.MatchLine(line); }
    int32_t MatchCancellable(std::string_view line,
                             const std::atomic<bool>& cancel) const override {
        int32_t start, length;
        // MatchLine fills start and length, but only the value it returns is used; the run's stop
        // flag is passed on to the match.
        return awk_.MatchLine(line, start, length, &cancel);
    }

private:
    TAWKStr awk_;
};

}  // namespace

TTallyJob::TMatcherFactory TTallyJob::PatternMatcher() {
    return [](const std::string& cp932Pattern) -> std::unique_ptr<engine::TQuoteMatcher> {
        return std::make_unique<TOwnPatternMatcher>(cp932Pattern);
    };
}

// The compiled pattern is moved into the lambda, and the text argument is ignored: each call makes
// a TAWKPatternQuoteMatcher over that same pattern.
TTallyJob::TMatcherFactory TTallyJob::CompiledPattern(TAWKPattern pattern) {
    return [pattern =
                std::move(pattern)](const std::string&) -> std::unique_ptr<engine::TQuoteMatcher> {
        return std::make_unique<engine::TAWKPatternQuoteMatcher>(pattern);
    };
}

TTallyJob::TTallyJob(engine::TallyRequest request, std::string cp932Pattern,
                     TMatcherFactory matcher, std::function<void()> finished, bool keepPosts,
                     bool excludeArt)
    : request_(std::move(request)),
      pattern_(std::move(cp932Pattern)),
      matcher_(std::move(matcher)),
      finishedCall_(std::move(finished)),
      keepPosts_(keepPosts),
      excludeArt_(excludeArt) {
    // Cleared so that the run never reads the window's matcher; Run sets the job's own matcher
    // before the first use.
    request_.QuoteMatcher = nullptr;
    // Started last, after every member is in place, because Run reads all of them from the moment
    // it starts.
    thread_ = std::thread([this] { Run(); });
}

TTallyJob::~TTallyJob() {
    // Cancel comes first, so a run still going stops at its next block and join does not wait for
    // a whole tally.
    Cancel();
    if (thread_.joinable()) thread_.join();
}

TTallyJob::TOutcome TTallyJob::TakeOutcome() {
    // Joining first means the outcome is complete even while finishedCall_ is still returning; a
    // second call gets an outcome_ that has already been moved from.
    if (thread_.joinable()) thread_.join();
    return std::move(outcome_);
}

void TTallyJob::Run() {
    try {
        uint64_t total = 0;
        std::shared_ptr<TRunPosts> posts;
        if (keepPosts_) posts = std::make_shared<TRunPosts>();
        for (const std::string& path : request_.CheckedFiles) {
            struct stat st;
            // Only regular files add to the total, so a pipe or a missing log leaves it smaller,
            // or at 0.
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                total += static_cast<uint64_t>(st.st_size);
            // As the log stood before it was read: a change while the run reads it is one too.
            if (posts) posts->Stamps.push_back(StampOf(path));
        }
        total_.store(total, std::memory_order_relaxed);
        // Held as a shared_ptr so that the same matcher can be kept in posts->Matcher after this
        // call ends.
        const std::shared_ptr<engine::TQuoteMatcher> matcher = matcher_(pattern_);
        request_.QuoteMatcher = matcher.get();
        engine::TRunControl control;
        control.Cancel = &cancel_;
        // Called on this thread; the relaxed store is read from another thread by BytesRead.
        control.Progress = [this](uint64_t read) { read_.store(read, std::memory_order_relaxed); };
        if (excludeArt_) {
            // Only the art posts are looked for: no dictionary is opened.
            words::TWordsOptions options;
            options.Words = false;
            options.ExcludeArt = true;
            words::TWordsRun run =
                words::MakeWordsRun(request_, options, control, posts ? &posts->Index : nullptr);
            outcome_.Result = std::move(run.Tally);
            outcome_.Art = std::make_shared<words::TWordsResult>(std::move(run.Words));
        } else {
            outcome_.Result =
                engine::MakeTallyResult(request_, control, posts ? &posts->Index : nullptr);
        }
        // Set after both branches, so the result always carries the CP932 pattern that was used.
        outcome_.Result.QuotePattern = pattern_;
        if (posts) {
            posts->Index.ShrinkToFit();
            // A log kept in UTF-8 or EUC-JP is entered at a post's line from its marks.
            // A log that cannot be read again (a FIFO) has none: it is refused when shown.
            for (size_t i = 0; i < request_.CheckedFiles.size(); ++i) {
                // A CP932 log, or one that raises EFileError, gets empty marks, so Marks keeps one
                // entry for each checked file, with the same index as in CheckedFiles.
                engine::TLineMarks marks;
                if (i < outcome_.Result.Reads.size() &&
                    outcome_.Result.Reads[i].Encoding != engine::TLogEncoding::Cp932) {
                    try {
                        marks = engine::MarkLines(request_.CheckedFiles[i], uint64_t{1} << 20,
                                                  &cancel_);
                    } catch (const engine::EFileError&) {
                    }
                }
                posts->Marks.push_back(std::move(marks));
            }
            // A copy with the matcher pointer cleared; the test itself is held in Matcher, so a
            // later listing can set it again.
            posts->Request = request_;
            posts->Request.QuoteMatcher = nullptr;
            posts->QuotePattern = pattern_;
            posts->Matcher = matcher;
            outcome_.Posts = std::move(posts);
        }
        engine::WriteReport(outcome_.Result,
                            [this](const std::string& line) { outcome_.Report.push_back(line); });
        outcome_.Charts = exports::MakeChartData(outcome_.Result);
        outcome_.End = TEnd::Done;
    } catch (const engine::ERunCancelled&) {
        // On a stop or a failure the whole outcome is reset, so nothing half-built is taken;
        // Failure keeps the exception for whoever takes the outcome.
        outcome_ = TOutcome();
        outcome_.End = TEnd::Cancelled;
    } catch (...) {
        outcome_ = TOutcome();
        outcome_.End = TEnd::Failed;
        outcome_.Failure = std::current_exception();
    }
    // The release store pairs with the acquire in Finished: once Finished reads true, outcome_ has
    // been fully written.
    finished_.store(true, std::memory_order_release);
    if (finishedCall_) finishedCall_();
}

}  // namespace app
