/*
 * Keeps pending timers by id against a time that moves only in advance, so callbacks run
 * synchronously inside that call, without real waiting.
 */
#pragma once

#include "Mirvak/ui/NoticeTimers.h"

#include <chrono>
#include <functional>
#include <map>

namespace mirvak::test {

// Notice timers on a clock the test moves: `advance` fires, in time order,
// every timer that falls due within the step.
class ManualNoticeTimers : public NoticeTimers {
public:
    void start(const Uuid& id, std::chrono::milliseconds after, std::function<void()> fire) override {
        // Starting a pending id again replaces its timer.
        timers_[id] = {now_ + after, std::move(fire)};
    }
    void cancel(const Uuid& id) override { timers_.erase(id); }

    void advance(std::chrono::milliseconds step) {
        const auto until = now_ + step;
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if (it->second.due <= until && (next == timers_.end() || it->second.due < next->second.due)) {
                    next = it;
                }
            }
            if (next == timers_.end()) {
                break;
            }
            // Callbacks start timers from this due time: in a step from 0 to 100, one fired at 30
            // that starts 50 more fires again at 80.
            now_ = next->second.due;
            auto fire = std::move(next->second.fire);
            // Erased before the call, so that a callback starting its own id again keeps the new
            // timer.
            timers_.erase(next);
            fire();
        }
        now_ = until;
    }
    std::size_t running() const { return timers_.size(); }

private:
    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> fire;
    };
    std::chrono::milliseconds now_{0};
    std::map<Uuid, Timer> timers_;
};

} // namespace mirvak::test
