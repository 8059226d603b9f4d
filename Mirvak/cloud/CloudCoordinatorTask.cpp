/*
 * Runs the callbacks of a task once, when it ends, and lets a caller block on the work being
 * tracked.
 */
#include "Mirvak/cloud/CloudCoordinatorTask.h"

#include <utility>

namespace mirvak {

void CloudCoordinatorTask::whenFinished(std::function<void()> then) {
    if (finished_) {
        then();
        return;
    }
    whenFinished_.push_back(std::move(then));
}

void CloudCoordinatorTask::finish() {
    if (finished_) {
        return;
    }
    // Set before the callbacks run, so that whenFinished() called from one of them runs its
    // function at once.
    finished_ = true;
    work_ = nullptr;
    // A callback may add another task's callbacks, never this one's.
    std::vector<std::function<void()>> callbacks = std::exchange(whenFinished_, {});
    for (std::function<void()>& callback : callbacks) {
        callback();
    }
}

void CloudCoordinatorTask::waitForWork() const {
    if (work_) {
        work_();
    }
}

} // namespace mirvak
