/*
 * Runs the body on a thread of its own, records how it ended, flags it finished and calls back;
 * destruction cancels and joins.
 */
#include "app/posts_job.h"

#include "engine/errors.h"

namespace app {

TPostsJob::TPostsJob(TBody body, std::function<void()> finished)
    : body_(std::move(body)), finishedCall_(std::move(finished)) {
    thread_ = std::thread([this] {
        try {
            body_(cancel_, progress_);
            end_ = TEnd::Done;
        } catch (const engine::ERunCancelled&) {
            end_ = TEnd::Cancelled;
        } catch (...) {
            end_ = TEnd::Failed;
            failure_ = std::current_exception();
        }
        // Release pairs with Finished's acquire: end_ and failure_ are seen once Finished reads
        // true.
        finished_.store(true, std::memory_order_release);
        if (finishedCall_) finishedCall_();
    });
}

TPostsJob::~TPostsJob() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

}  // namespace app
