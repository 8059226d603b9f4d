/*
 * Each timer owns a thread that waits for the next deadline and hands the tick to the executor;
 * the handler does not run on that thread. The timer thread, the queued tick and cancel() meet in
 * one shared block whose mutex guards the cancelled and pending flags. A queued tick holds that
 * block by shared pointer, so it can still check the flags after the timer object is gone.
 */
#include "MirvakCore/platform/RepeatingTimer.h"

#include <utility>

namespace mirvak {

namespace {

class SteadyClock final : public RepeatingTimer::Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline) override {
        wake.wait_until(lock, deadline);
    }
};

} // namespace

std::shared_ptr<RepeatingTimer::Clock> RepeatingTimer::steadyClock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

RepeatingTimer::RepeatingTimer(std::shared_ptr<SerialExecutor> executor, std::chrono::nanoseconds firstDelay,
                               std::chrono::nanoseconds interval, std::function<void()> handler,
                               std::shared_ptr<Clock> clock)
    : executor_(executor), clock_(std::move(clock)), shared_(std::make_shared<Shared>()) {
    shared_->handler = std::move(handler);
    const auto first = clock_->now() + firstDelay;
    thread_ = std::thread([this, first, interval] { run(first, interval); });
}

RepeatingTimer::~RepeatingTimer() {
    cancel();
}

void RepeatingTimer::cancel() {
    {
        // Set under the mutex, so the thread cannot miss the change between its check and its
        // wait.
        std::lock_guard lock(shared_->mutex);
        shared_->cancelled = true;
    }
    shared_->wake.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RepeatingTimer::run(Clock::TimePoint deadline, std::chrono::nanoseconds interval) {
    const auto shared = shared_;
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            while (!shared->cancelled && clock_->now() < deadline) {
                clock_->waitUntil(lock, shared->wake, deadline);
            }
            if (shared->cancelled) {
                return;
            }
            if (shared->pending) {
                // The executor has not got to the previous tick yet.
                lock.unlock();
                deadline += interval;
                continue;
            }
            shared->pending = true;
        }
        // The weak reference does not keep the executor alive; once it is gone the thread ends.
        if (auto executor = executor_.lock()) {
            executor->submit([shared] {
                {
                    std::lock_guard lock(shared->mutex);
                    if (shared->cancelled) {
                        shared->pending = false;
                        return;
                    }
                }
                // Clears pending even when the handler throws; otherwise later ticks would all be
                // dropped. The handler runs with the mutex free.
                struct Settled {
                    Shared& shared;
                    ~Settled() {
                        std::lock_guard lock(shared.mutex);
                        shared.pending = false;
                    }
                } settled{*shared};
                shared->handler();
            });
        } else {
            return;
        }
        const auto now = clock_->now();
        // Skips past deadlines but stays on the grid: with deadline 10, interval 10 and now 35 it
        // steps to 20, 30, then 40 and stops. The loop needs a positive interval to end.
        do {
            deadline += interval;
        } while (deadline <= now);
    }
}

} // namespace mirvak
