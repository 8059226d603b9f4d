#include "MirvakCore/platform/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

namespace mirvak {
namespace {

using namespace std::chrono_literals;

// A signal one thread gives and others wait for.
class Gate {
public:
    void open() { promise_.set_value(); }
    void wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

// A clock that stands still until the test moves it, and tells the test
// when the timer has dealt with every deadline up to now and sleeps until
// a later one. One timer per clock.
class ManualClock final : public RepeatingTimer::Clock {
public:
    TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }

    void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline) override {
        {
            std::lock_guard guard(mutex_);
            if (now_ >= deadline) {
                return;
            }
            sleeper_ = Sleeper{lock.mutex(), &wake, deadline};
        }
        sleeping_.notify_all();
        // `advance` takes the timer's lock before it notifies, so the
        // notification cannot fall between the check above and this wait.
        wake.wait(lock);
        std::lock_guard guard(mutex_);
        sleeper_.reset();
    }

    void advance(std::chrono::nanoseconds step) {
        std::optional<Sleeper> sleeper;
        {
            std::lock_guard lock(mutex_);
            now_ += step;
            sleeper = sleeper_;
        }
        if (sleeper) {
            std::lock_guard timerLock(*sleeper->mutex);
            sleeper->wake->notify_all();
        }
    }

    // Returns once the timer sleeps until a deadline after the current time.
    void waitForSleepingTimer() {
        std::unique_lock lock(mutex_);
        sleeping_.wait(lock, [&] { return sleeper_ && sleeper_->deadline > now_; });
    }

private:
    struct Sleeper {
        std::mutex* mutex;
        std::condition_variable* wake;
        TimePoint deadline;
    };

    mutable std::mutex mutex_;
    std::condition_variable sleeping_;
    TimePoint now_{};
    std::optional<Sleeper> sleeper_;
};

// Waits until every task submitted so far has run.
void drain(SerialExecutor& executor) {
    executor.submit([] {}).get();
}

TEST(RepeatingTimerTest, TicksRunOnTheExecutorAtEachDeadline) {
    auto executor = std::make_shared<SerialExecutor>();
    auto clock = std::make_shared<ManualClock>();
    std::atomic<int> ticks = 0;
    std::atomic<bool> elsewhere = false;
    RepeatingTimer timer(
        executor, 5ms, 10ms,
        [&] {
            if (!executor->isCurrent()) {
                elsewhere = true;
            }
            ++ticks;
        },
        clock);
    clock->waitForSleepingTimer();
    drain(*executor);
    EXPECT_EQ(ticks, 0) << "the first tick waits for its delay";
    for (int expected = 1; expected <= 3; ++expected) {
        clock->advance(expected == 1 ? 5ms : 10ms);
        clock->waitForSleepingTimer();
        drain(*executor);
        EXPECT_EQ(ticks, expected);
    }
    clock->advance(9ms);
    clock->waitForSleepingTimer();
    drain(*executor);
    EXPECT_EQ(ticks, 3) << "no tick before its deadline";
    timer.cancel();
    EXPECT_FALSE(elsewhere);
}

TEST(RepeatingTimerTest, TicksDoNotPileUpBehindABusyExecutor) {
    auto executor = std::make_shared<SerialExecutor>();
    auto clock = std::make_shared<ManualClock>();
    Gate release;
    executor->submit([&] { release.wait(); });
    std::atomic<int> ticks = 0;
    RepeatingTimer timer(executor, 0ns, 1ms, [&] { ++ticks; }, clock);
    clock->waitForSleepingTimer(); // the first tick is queued behind the busy task

    clock->advance(100ms); // a hundred more ticks fall due meanwhile
    clock->waitForSleepingTimer();
    release.open();
    drain(*executor);
    EXPECT_EQ(ticks, 1);

    // The cadence keeps its grid: the next tick falls due at 101 ms.
    clock->advance(1ms);
    clock->waitForSleepingTimer();
    drain(*executor);
    EXPECT_EQ(ticks, 2);
}

TEST(RepeatingTimerTest, NoTickRunsAfterCancel) {
    auto executor = std::make_shared<SerialExecutor>();
    auto clock = std::make_shared<ManualClock>();
    Gate release;
    executor->submit([&] { release.wait(); });
    std::atomic<int> ticks = 0;
    RepeatingTimer timer(executor, 0ns, 1ms, [&] { ++ticks; }, clock);
    clock->waitForSleepingTimer(); // a tick is queued behind the busy task
    timer.cancel();
    release.open();
    drain(*executor);
    EXPECT_EQ(ticks, 0);
}

TEST(RepeatingTimerTest, CancelFromItsOwnHandler) {
    auto executor = std::make_shared<SerialExecutor>();
    auto clock = std::make_shared<ManualClock>();
    std::unique_ptr<RepeatingTimer> timer;
    std::atomic<int> ticks = 0;
    Gate created;
    timer = std::make_unique<RepeatingTimer>(
        executor, 0ns, 1ms,
        [&] {
            created.wait();
            if (++ticks == 1) {
                timer->cancel();
            }
        },
        clock);
    clock->waitForSleepingTimer(); // the first tick is queued
    created.open();
    drain(*executor);
    clock->advance(10ms); // the timer has stopped: nothing falls due any more
    drain(*executor);
    EXPECT_EQ(ticks, 1);
}

// The steady clock the timer uses unless told otherwise.
TEST(RepeatingTimerTest, TicksOnTheSteadyClock) {
    auto executor = std::make_shared<SerialExecutor>();
    std::atomic<int> ticks = 0;
    std::promise<void> third;
    RepeatingTimer timer(executor, 0ns, 1ms, [&] {
        if (++ticks == 3) {
            third.set_value();
        }
    });
    ASSERT_EQ(third.get_future().wait_for(10s), std::future_status::ready);
    timer.cancel();
}

} // namespace
} // namespace mirvak
