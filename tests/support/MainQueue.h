#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace mirvak::test {

// Stands in for the main thread of code that posts its answers there: work
// posted from any thread is queued, and the test runs it.
class MainQueue {
public:
    std::function<void(std::function<void()>)> post() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
            ready_.notify_all();
        };
    }
    // Runs the next piece of work that arrives within the bound; false when
    // none did (a fault, not a speed claim).
    bool runNext(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, bound, [&] { return !queue_.empty(); })) {
            return false;
        }
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

} // namespace mirvak::test
