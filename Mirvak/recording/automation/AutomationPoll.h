#pragma once

#include "Mirvak/recording/automation/AutomationCancellation.h"

#include <exception>
#include <functional>

namespace mirvak {

// How the automation waits: checks a condition, sleeps 100 ms between
// checks without blocking the thread (the sleeper calls back later), and
// gives up after a number of sleeps.
class AutomationPoll {
public:
    // Calls its argument after 100 ms on the GUI thread.
    using Sleeper = std::function<void(std::function<void()>)>;
    // One check: true when the wait is over; a failure set in `failure`
    // ends it too.
    using Check = std::function<bool(std::exception_ptr& failure)>;
    using Done = std::function<void(std::exception_ptr)>;

    static constexpr int stepMilliseconds = 100;

    // A sleeper of QTimer single shots on the calling thread.
    static Sleeper timerSleeper();

    // Checks, then sleeps and counts, until the check holds or fails, the
    // request is cancelled (CancellationError), or the count reaches
    // `limit` (then `timedOut()` is the failure, without a further check).
    static void run(Sleeper sleeper, AutomationCancellation cancellation, int limit, Check check,
                    std::function<std::exception_ptr()> timedOut, Done done);
};

} // namespace mirvak
