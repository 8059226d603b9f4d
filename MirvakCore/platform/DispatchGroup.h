#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace mirvak {

// Counts units of work in flight so that someone can wait for all of
// them, or be told when they are all done: `enter()` when one starts,
// `leave()` exactly once when it ends, whatever the outcome. Segment
// writers enter once per segment being finished; the capture engine and
// the media self-test wait for the count to reach zero.
class DispatchGroup {
public:
    DispatchGroup() = default;
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    // Leaving more often than entering is a programming error; the count
    // never drops below zero.
    void leave();
    // Blocks until nothing is in flight.
    void wait();
    // Blocks until nothing is in flight or the timeout (seconds) passes;
    // true when nothing is in flight.
    bool waitFor(double seconds);
    // Calls `handler` once, as soon as nothing is in flight: at once (on the
    // calling thread) when the group is empty now, otherwise on the thread
    // whose `leave()` empties it. Hand the work to an executor from there
    // when it must run elsewhere.
    void notify(std::function<void()> handler);

private:
    std::mutex mutex_;
    std::condition_variable empty_;
    long count_ = 0;
    std::vector<std::function<void()>> handlers_;
};

} // namespace mirvak
