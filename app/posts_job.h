// TPostsJob: work on the run's posts (a search, a member's posts read back, a listing saved) on a
// thread of its own, as a run goes: the window keeps painting, shows how far it has read and
// can stop it. The body does the work; what it finds it hands out itself (under the job's lock
// where the window takes it while it runs).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include "app/background_work.h"
#include "app/run_posts.h"

namespace app {

class TPostsJob : public TBackgroundWork {
public:
    using TBody = std::function<void(const std::atomic<bool>& cancel, TPostsProgress& progress)>;
    enum class TEnd { Done, Cancelled, Failed };

    // Starts body at once; finished is called on the job's thread as its last act.
    TPostsJob(TBody body, std::function<void()> finished);
    ~TPostsJob() override;
    TPostsJob(const TPostsJob&) = delete;
    TPostsJob& operator=(const TPostsJob&) = delete;

    void Cancel() override { cancel_.store(true, std::memory_order_relaxed); }
    uint64_t BytesRead() const override { return progress_.Read.load(std::memory_order_relaxed); }
    uint64_t BytesTotal() const override { return progress_.Total.load(std::memory_order_relaxed); }
    bool Finished() const override { return finished_.load(std::memory_order_acquire); }
    // The run's posts looked at so far.
    int64_t Searched() const { return progress_.Searched.load(std::memory_order_relaxed); }

    // After Finished: how it ended, and what failed.
    TEnd End() const { return end_; }
    std::exception_ptr Failure() const { return failure_; }

private:
    TBody body_;
    std::function<void()> finishedCall_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    TPostsProgress progress_;
    TEnd end_ = TEnd::Failed;
    std::exception_ptr failure_;
    std::thread thread_;  // last: started when all the rest is in place
};

}  // namespace app
