#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace mirvak {

// One piece of work of the cloud upload coordinator (a start-up, a change,
// a sign-in): a chain of steps, each waiting off the GUI thread for the
// work of a serialised service and going on on the GUI thread.
//
// `cancel()` fires the stop token that the task hands to the work it
// starts; the task itself decides at its next step what a cancellation
// means. A task whose coordinator began shutting down is abandoned: its
// later steps do nothing and it never finishes.
//
// GUI thread only, except `waitForWork`, which blocks the calling thread
// until the off-GUI work the task is waiting for has ended; that work never
// needs the GUI thread, so the GUI thread may wait for it.
class CloudCoordinatorTask {
public:
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    std::stop_token stopToken() const { return stop_.get_token(); }
    bool isFinished() const { return finished_; }

    // Calls `then` once the task has finished; at once when it has.
    void whenFinished(std::function<void()> then);

    // The coordinator's side: the task has ended; every `whenFinished`
    // callback runs, in the order given.
    void finish();
    // The off-GUI work the task waits for now (a function that waits for
    // it), or none.
    void track(std::function<void()> wait) { work_ = std::move(wait); }
    void untrack() { work_ = nullptr; }
    void waitForWork() const;

private:
    std::stop_source stop_;
    bool finished_ = false;
    std::vector<std::function<void()>> whenFinished_;
    std::function<void()> work_;
};

} // namespace mirvak
