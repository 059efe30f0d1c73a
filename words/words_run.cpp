// The tally run with the word count: the receiver on the run's thread, the analysing threads.
#include "words/words_run.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "sjis/convert.h"
#include "words/analyser.h"
#include "words/art_posts.h"
#include "words/characters.h"
#include "words/expressions.h"
#include "words/stop_list.h"
#include "words/word_counts.h"

namespace words {
namespace {

// A batch is sent once it holds this much text; a thread has at most kQueueDepth waiting.
constexpr size_t kBatchBytes = size_t{64} << 10;
// Push blocks once two batches wait for a thread, so the reader runs at most that far ahead of
// each analyser.
constexpr size_t kQueueDepth = 2;
// Push wakes at least this often while waiting for space, so a cancel is seen within 50 ms even
// when no slot frees.
constexpr auto kCancelLook = std::chrono::milliseconds(50);

// What the run's thread tells an analysing thread, in order: the lines of a post, then whether
// it counts.
struct TRecord {
    // One post's records go to a single thread in order, possibly across several of its batches:
    // its Lines, then one Commit or Discard telling the counter what to do with the words it
    // holds.
    enum TKind : uint8_t { Line, Commit, Discard } Kind;
    uint32_t Member = 0;  // Commit
    int32_t Month = 0;    // Commit
    // For lines "abc" then "de", the Ends are 3 and 5, and Work slices [0, 3) and [3, 5).
    size_t End = 0;  // Line: where it ends in the batch's text (it begins where the last ended)
};

struct TBatch {
    std::string Text;
    std::vector<TRecord> Records;
    void Clear() {
        Text.clear();
        Records.clear();
    }
};

unsigned UsableCores() {
    cpu_set_t set;
    // Counts the CPUs the affinity mask allows, so a process pinned to 4 of 16 cores starts 4
    // analysers; if the mask cannot be read it falls back to hardware_concurrency, and 0 from
    // either becomes 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int32_t MonthOf(engine::TDateTime posted) {
    const int64_t minutes = engine::MinuteNumber(posted);
    // Floors instead of truncating, so negative minute numbers land on the earlier day: -1 and
    // -1440 give day -1, and -1441 gives -2.
    const int64_t day = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    int y, m, d;
    engine::DecodeDayNumber(day, y, m, d);
    return engine::MonthIndex(y, m);
}

// One analysing thread: its queue, its analyser and its counts.
class TAnalysingThread {
public:
    TAnalysingThread(const TDictionary& dictionary, const TStopList& stops,
                     const std::atomic<bool>* cancel)
        : analyser_(dictionary.NewAnalyser()), counter_(stops), cancel_(cancel) {
        // thread_ is declared last, so every member Loop touches is already built when the thread
        // starts.
        thread_ = std::thread([this] { Loop(); });
    }
    // Joins the thread, discarding queued batches, so it never runs on after its members are gone.
    ~TAnalysingThread() { Stop(); }

    // Waits while the queue is full; false when the thread has failed (Failure says why).
    // Raises ERunCancelled once the run's cancel flag is set.
    bool Push(std::unique_ptr<TBatch>& batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A failure ends the wait at once, and Push then reports false instead of queueing.
        while (queue_.size() >= kQueueDepth && !failure_) {
            if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed))
                throw engine::ERunCancelled();
            space_.wait_for(lock, kCancelLook);
        }
        if (failure_) return false;
        // The caller's pointer is moved out, so Send fetches another batch with Spare before
        // filling again.
        queue_.push_back(std::move(batch));
        ready_.notify_one();
        return true;
    }
    // A batch done with, or a new one.
    std::unique_ptr<TBatch> Spare() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Loop clears each finished batch and leaves it here, so its string and vector keep their
        // capacity for the next fill.
        if (spare_.empty()) return std::make_unique<TBatch>();
        std::unique_ptr<TBatch> batch = std::move(spare_.back());
        spare_.pop_back();
        return batch;
    }
    // Ends the thread once its queue is done (or at once when stopping) and waits for it.
    void Close(bool stopping) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            // stopping_ only goes from false to true; a second Close finds the thread no longer
            // joinable and returns.
            stopping_ = stopping_ || stopping;
            ready_.notify_one();
        }
        if (thread_.joinable()) thread_.join();
    }
    void Stop() { Close(true); }
    std::exception_ptr Failure() {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }
    TWordCounter& Counter() { return counter_; }

private:
    void Loop() {
        for (;;) {
            std::unique_ptr<TBatch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
                // With stopping_ it quits even with batches queued; after a plain close it drains
                // the queue and returns only once it is empty.
                if (stopping_ || queue_.empty()) return;
                batch = std::move(queue_.front());
                queue_.pop_front();
                space_.notify_one();
            }
            // After a failure the thread keeps taking batches without working on them, recycling
            // them as spares.
            if (!failed_) {
                try {
                    Work(*batch);
                } catch (...) {
                    // failed_ is read only by this thread, so it needs no lock; failure_ is read
                    // by the run's thread and is set under the mutex.
                    failed_ = true;
                    std::lock_guard<std::mutex> lock(mutex_);
                    failure_ = std::current_exception();
                    space_.notify_one();
                }
            }
            batch->Clear();
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.push_back(std::move(batch));
        }
    }

    void Work(const TBatch& batch) {
        size_t begin = 0;
        for (const TRecord& r : batch.Records) {
            switch (r.Kind) {
                case TRecord::Line: {
                    // Skips the rest of the batch, Commits included; MakeWordsRun checks the same
                    // flag once the threads are closed.
                    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return;
                    sjis::Cp932ToUtf8(std::string_view(batch.Text).substr(begin, r.End - begin),
                                      utf8_);
                    begin = r.End;
                    DecodeText(utf8_, codes_);
                    TExpressions found;
                    // The line's expressions and words both wait in the counter until the post's
                    // Commit or Discard.
                    CountExpressions(codes_, found);
                    counter_.Expressions(found);
                    analyser_->Analyse(utf8_, counter_);
                    break;
                }
                case TRecord::Commit:
                    counter_.Commit(r.Member, r.Month);
                    break;
                case TRecord::Discard:
                    counter_.Discard();
                    break;
            }
        }
    }

    std::unique_ptr<TAnalyser> analyser_;
    TWordCounter counter_;
    const std::atomic<bool>* cancel_;
    std::string utf8_;
    std::u32string codes_;
    bool failed_ = false;  // the thread's own

    std::mutex mutex_;
    std::condition_variable ready_, space_;
    std::deque<std::unique_ptr<TBatch>> queue_;
    std::vector<std::unique_ptr<TBatch>> spare_;
    bool closed_ = false, stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The receiver on the run's thread: art posts, and each post's own text to its thread.
class TWordsReceiver : public engine::TPostReceiver, public engine::TPostWatch {
public:
    TWordsReceiver(const TWordsOptions& options,
                   std::vector<std::unique_ptr<TAnalysingThread>>& threads)
        : excludeArt_(options.ExcludeArt), threads_(threads) {
        // open_ gets one batch per thread; with no threads it stays empty, and pending_ never
        // becomes true, so Thread() never divides by zero.
        for (auto& t : threads_) open_.push_back(t->Spare());
    }

    engine::TPostWatch* Watch() override { return this; }

    bool Begin(std::string_view header, std::string_view, std::string_view, int64_t) override {
        // Settles the previous post before post_ moves on, so its Discard reaches the thread that
        // holds its lines.
        EndPending();
        art_.Begin();
        // post_ picks the thread round robin: with 3 threads, posts 1, 2, 3 and 4 go to threads 1,
        // 2, 0 and 1.
        ++post_;
        if (!threads_.empty()) {
            pending_ = true;
            const uint8_t kinds = engine::LineKinds(header);
            const engine::HeaderTexts texts = (kinds & engine::kKindLongHeader)
                                                  ? engine::ParseLongHeader(header)
                                                  : engine::ParseShortHeader(header);
            AddLine(texts.Title);
        }
        return true;
    }

    void Body(std::string_view text, int64_t, bool quoted) override {
        art_.Line(text, quoted);
        // Quoted lines still feed the art tracker but are not the member's own text.
        if (pending_ && !quoted) AddLine(text);
    }

    void LogBegins(size_t) override { EndPending(); }

    bool Admit(const engine::MesRecord& post, size_t file) override {
        // Returning false keeps an art post out of the ranking when ExcludeArt is set; it is
        // listed and counted by ID either way.
        if (!art_.Art()) return true;
        artPosts_.push_back({file, post.Number, post.ID});
        ++artByID_[post.ID];
        return !excludeArt_;
    }

    void Counted(const engine::MesRecord& post, size_t, size_t member) override {
        if (!pending_) return;
        const int32_t month = MonthOf(post.Posted);
        // Posts come mostly in month order, so lastMonth_ spares the set insertion for runs of one
        // month; a month seen again later is a no-op insert.
        if (month != lastMonth_) {
            months_.insert(month);
            lastMonth_ = month;
        }
        TBatch& batch = *open_[Thread()];
        // Goes to the thread of the current post_, which holds its lines; clearing pending_ keeps
        // EndPending from also discarding it.
        batch.Records.push_back({TRecord::Commit, static_cast<uint32_t>(member), month, 0});
        pending_ = false;
    }

    // After the last post: every batch sent.
    void Finish() {
        EndPending();
        // Batches with no records stay unsent; one holding only Commits or Discards has empty text
        // but is still sent.
        for (size_t t = 0; t < open_.size(); ++t)
            if (!open_[t]->Records.empty()) Send(t);
    }

    std::vector<TArtPost>& ArtPosts() { return artPosts_; }
    const std::unordered_map<std::string, int64_t>& ArtByID() const { return artByID_; }
    std::vector<int32_t> Months() const { return {months_.begin(), months_.end()}; }

private:
    size_t Thread() const { return static_cast<size_t>(post_ % open_.size()); }

    void AddLine(std::string_view text) {
        const size_t t = Thread();
        TBatch& batch = *open_[t];
        batch.Text.append(text);
        batch.Records.push_back({TRecord::Line, 0, 0, batch.Text.size()});
        // A full batch is sent even mid-post; the post's later lines and its Commit follow in the
        // same thread's next batch, and its queue keeps them in order.
        if (batch.Text.size() >= kBatchBytes) Send(t);
    }

    // A post begun and never counted (dropped, out of the period, deleted, an art post left out).
    void EndPending() {
        if (!pending_) return;
        open_[Thread()]->Records.push_back({TRecord::Discard, 0, 0, 0});
        pending_ = false;
    }

    void Send(size_t t) {
        // Push fails only once the thread has failed; its stored exception is raised here on the
        // run's thread.
        if (!threads_[t]->Push(open_[t])) std::rethrow_exception(threads_[t]->Failure());
        open_[t] = threads_[t]->Spare();
    }

    const bool excludeArt_;
    std::vector<std::unique_ptr<TAnalysingThread>>& threads_;
    std::vector<std::unique_ptr<TBatch>> open_;
    TArtTracker art_;
    uint64_t post_ = 0;
    bool pending_ = false;  // the post being read has text with a thread
    std::vector<TArtPost> artPosts_;
    std::unordered_map<std::string, int64_t> artByID_;
    std::set<int32_t> months_;
    int32_t lastMonth_ = INT32_MIN;
};

}  // namespace

TWordsRun MakeWordsRun(const engine::TallyRequest& request, const TWordsOptions& options,
                       const engine::TRunControl& control, engine::TPostIndex* index) {
    TWordsRun run;
    TWordsResult& words = run.Words;
    words.Counted = options.Words;
    words.ExcludeArt = options.ExcludeArt;

    std::unique_ptr<TDictionary> dictionary;
    TStopList stops;
    // Declared after dictionary and stops, which the threads use by reference, so the threads are
    // destroyed and joined before those go.
    std::vector<std::unique_ptr<TAnalysingThread>> threads;
    if (options.Words) {
        dictionary = OpenDictionary(options.Dictionary);
        words.Dictionary = dictionary->Folder();
        std::optional<TNote> note;
        stops = LoadStopList(options.StopList ? *options.StopList : UserStopListPath(), note);
        if (note) words.Notes.push_back(*note);
        // 0 means one analyser per usable core, as UsableCores counts them.
        const unsigned count = options.Threads != 0 ? options.Threads : UsableCores();
        for (unsigned i = 0; i < count; ++i)
            threads.push_back(
                std::make_unique<TAnalysingThread>(*dictionary, stops, control.Cancel));
    }

    TWordsReceiver receiver(options, threads);
    std::vector<size_t> places;
    run.Tally = engine::MakeTallyResult(request, control, index, &receiver, &places);
    // Needed after the last post: it settles the pending post and sends the partly filled batches.
    receiver.Finish();
    for (auto& t : threads) {
        // Without stopping, each thread drains its queue before the join, and its failure is
        // raised only after that.
        t->Close(false);
        if (std::exception_ptr failure = t->Failure()) std::rethrow_exception(failure);
    }
    // Threads that saw the cancel quit early with partial counts, so the run raises instead of
    // using them.
    if (control.Cancel != nullptr && control.Cancel->load(std::memory_order_relaxed))
        throw engine::ERunCancelled();

    words.ArtPosts = std::move(receiver.ArtPosts());
    if (options.Words) {
        for (size_t t = 1; t < threads.size(); ++t)
            threads[0]->Counter().Merge(threads[t]->Counter());
        // Must follow all the Merges; places, filled by MakeTallyResult, gives each member's
        // report place.
        threads[0]->Counter().Finish(receiver.Months(), places, words);
    } else {
        // Without Words, Members still gets one empty entry per tally member, so the art counts
        // below have somewhere to go.
        words.Members.assign(run.Tally.Members.size(), TMemberWords{});
    }
    for (size_t m = 0; m < run.Tally.Members.size(); ++m) {
        // Art counts are joined to members by ID, so every art post recorded for an ID adds to
        // that member.
        const auto found = receiver.ArtByID().find(run.Tally.Members[m].ID);
        if (found != receiver.ArtByID().end()) words.Members[m].ArtPosts = found->second;
    }
    return run;
}

}  // namespace words
