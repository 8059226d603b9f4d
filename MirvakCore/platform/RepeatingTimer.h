#pragma once

#include "MirvakCore/platform/SerialExecutor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mirvak {

// Runs a handler on a serial executor at a fixed cadence, the way a
// periodic timer source of a serial queue does: the handler always runs on
// that executor, so it never overlaps the executor's other work.
//
// Ticks do not pile up: while one tick is still waiting on (or running on)
// a busy executor, the ticks that fall due meanwhile are dropped, and the
// next one is scheduled on the original grid (first deadline plus whole
// intervals), so the cadence does not drift.
//
// `cancel()` (and destruction) stops the timer for good: no handler starts
// after it returns, not even one already queued on the executor. It may be
// called from any thread, the executor's own included.
class RepeatingTimer {
public:
    // Where a timer reads the time and waits for its deadlines: the steady
    // clock, unless a test passes a clock it moves by hand.
    class Clock {
    public:
        using TimePoint = std::chrono::steady_clock::time_point;
        virtual ~Clock() = default;
        virtual TimePoint now() const = 0;
        // Called with `lock` held, and returns with it held: waits until
        // `deadline` has come or `wake` is notified, whichever is first. It
        // may return early for no reason; the timer checks the time again.
        virtual void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                               TimePoint deadline) = 0;
    };
    static std::shared_ptr<Clock> steadyClock();

    // The first tick falls due after `firstDelay`, then every `interval`.
    RepeatingTimer(std::shared_ptr<SerialExecutor> executor, std::chrono::nanoseconds firstDelay,
                   std::chrono::nanoseconds interval, std::function<void()> handler,
                   std::shared_ptr<Clock> clock = steadyClock());
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void cancel();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool cancelled = false;
        bool pending = false; // a tick is queued on the executor and has not finished
        std::function<void()> handler;
    };

    void run(Clock::TimePoint first, std::chrono::nanoseconds interval);

    std::weak_ptr<SerialExecutor> executor_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace mirvak
