#include "MirvakCore/platform/RepeatingTimer.h"

#include <utility>

namespace mirvak {

RepeatingTimer::RepeatingTimer(std::shared_ptr<SerialExecutor> executor, std::chrono::nanoseconds firstDelay,
                               std::chrono::nanoseconds interval, std::function<void()> handler)
    : executor_(executor), shared_(std::make_shared<Shared>()) {
    shared_->handler = std::move(handler);
    const auto first = std::chrono::steady_clock::now() + firstDelay;
    thread_ = std::thread([this, first, interval] { run(first, interval); });
}

RepeatingTimer::~RepeatingTimer() {
    cancel();
}

void RepeatingTimer::cancel() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->cancelled = true;
    }
    shared_->wake.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RepeatingTimer::run(std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds interval) {
    const auto shared = shared_;
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            if (shared->wake.wait_until(lock, deadline, [&] { return shared->cancelled; })) {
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
        if (auto executor = executor_.lock()) {
            executor->submit([shared] {
                {
                    std::lock_guard lock(shared->mutex);
                    if (shared->cancelled) {
                        shared->pending = false;
                        return;
                    }
                }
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
        const auto now = std::chrono::steady_clock::now();
        do {
            deadline += interval;
        } while (deadline <= now);
    }
}

} // namespace mirvak
