/*
 * Keeps the count and the waiting handlers under one mutex; the `leave()` that brings the count to
 * zero wakes the blocked waiters and then runs the handlers itself.
 */
#include "MirvakCore/platform/DispatchGroup.h"

#include <chrono>

namespace mirvak {

void DispatchGroup::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0) {
            return;
        }
        if (--count_ == 0) {
            ready.swap(handlers_);
            empty_.notify_all();
        }
    }
    // Runs with the mutex released, so a handler may call back into the group without deadlock.
    // The swap above emptied the list, so no handler runs twice.
    for (auto& handler : ready) {
        handler();
    }
}

void DispatchGroup::wait() {
    std::unique_lock lock(mutex_);
    empty_.wait(lock, [this] { return count_ == 0; });
}

bool DispatchGroup::waitFor(double seconds) {
    std::unique_lock lock(mutex_);
    return empty_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return count_ == 0; });
}

void DispatchGroup::notify(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0) {
            handlers_.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

} // namespace mirvak
