/*
 * Keeps at most one pending QTimer for each id in `timers_`, and takes it out when it fires, is
 * cancelled or is replaced.
 */
#include "Mirvak/ui/NoticeTimers.h"

#include <QTimer>

namespace mirvak {

QtNoticeTimers::~QtNoticeTimers() {
    for (auto& [id, timer] : timers_) {
        delete timer;
    }
}

void QtNoticeTimers::start(const Uuid& id, std::chrono::milliseconds after, std::function<void()> fire) {
    // Otherwise the old timer would drop out of the map but still fire.
    cancel(id);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timers_[id] = timer;
    connect(timer, &QTimer::timeout, this, [this, id, timer, fire = std::move(fire)] {
        // Forget the timer before firing: the callback may start another
        // one for the same id.
        if (auto found = timers_.find(id); found != timers_.end() && found->second == timer) {
            timers_.erase(found);
        }
        // The timer is still emitting its signal, and deleting it now would destroy this lambda
        // and `fire` while they run.
        timer->deleteLater();
        fire();
    });
    timer->start(after);
}

void QtNoticeTimers::cancel(const Uuid& id) {
    if (auto found = timers_.find(id); found != timers_.end()) {
        // Deletion waits for the event loop, so the timer is stopped first.
        found->second->stop();
        found->second->deleteLater();
        timers_.erase(found);
    }
}

} // namespace mirvak
