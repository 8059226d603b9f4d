/*
 * Repeats a check with pauses between, without blocking the thread: run() packs its arguments into
 * a shared state, and step() passes itself on through the sleeper until `done` is called.
 */
#include "Mirvak/recording/automation/AutomationPoll.h"

#include "MirvakCore/platform/Error.h"

#include <QTimer>

#include <memory>

namespace mirvak {

AutomationPoll::Sleeper AutomationPoll::timerSleeper() {
    return [](std::function<void()> then) {
        // The calling thread needs a running event loop, or the timer never fires.
        QTimer::singleShot(stepMilliseconds, Qt::PreciseTimer, [then = std::move(then)] { then(); });
    };
}

namespace {

// Kept alive by the callback waiting in the sleeper, so it outlives run().
struct PollState {
    AutomationPoll::Sleeper sleeper;
    AutomationCancellation cancellation;
    int limit = 0;
    int count = 0;
    AutomationPoll::Check check;
    std::function<std::exception_ptr()> timedOut;
    AutomationPoll::Done done;
};

void step(const std::shared_ptr<PollState>& state) {
    if (state->cancellation.isCancelled()) {
        state->done(std::make_exception_ptr(CancellationError()));
        return;
    }
    std::exception_ptr failure;
    // Success reaches `done` as a null pointer.
    if (state->check(failure) || failure) {
        state->done(failure);
        return;
    }
    state->sleeper([state] {
        // Tested on waking too, so a cancel during the last sleep wins over the timeout.
        if (state->cancellation.isCancelled()) {
            state->done(std::make_exception_ptr(CancellationError()));
            return;
        }
        // A limit of 3 gives three checks and three sleeps.
        if (++state->count >= state->limit) {
            state->done(state->timedOut());
            return;
        }
        step(state);
    });
}

} // namespace

void AutomationPoll::run(Sleeper sleeper, AutomationCancellation cancellation, int limit, Check check,
                         std::function<std::exception_ptr()> timedOut, Done done) {
    auto state = std::make_shared<PollState>();
    state->sleeper = std::move(sleeper);
    state->cancellation = std::move(cancellation);
    state->limit = limit;
    state->check = std::move(check);
    state->timedOut = std::move(timedOut);
    state->done = std::move(done);
    step(state);
}

} // namespace mirvak
