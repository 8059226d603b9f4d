#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mirvak::test {

// Polls until `holds` is true; false once a generous bound has passed (a
// window manager, a child process or the kernel acts on its own time), so
// that a broken step fails the test instead of hanging it. Never a claim
// about speed.
inline bool eventually(const std::function<bool()>& holds,
                       std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Collects values that callbacks deliver on other threads and lets a test
// wait until enough of them arrived. Waits are bounded so that a broken
// capture fails the test instead of hanging it; the bound is generous and
// never a claim about speed.
template <class Value>
class Collected {
public:
    void add(Value value) {
        {
            std::lock_guard lock(mutex_);
            values_.push_back(std::move(value));
        }
        changed_.notify_all();
    }

    // Waits until `done(values)` holds; returns whether it did in time.
    bool waitUntil(const std::function<bool(const std::vector<Value>&)>& done,
                   std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return done(values_); });
    }

    std::vector<Value> values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return values_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Value> values_;
};

} // namespace mirvak::test
