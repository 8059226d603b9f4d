#include "MirvakCore/platform/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace mirvak {
namespace {

using namespace std::chrono_literals;

TEST(RepeatingTimerTest, TicksRunOnTheExecutor) {
    auto executor = std::make_shared<SerialExecutor>();
    std::atomic<int> ticks = 0;
    std::atomic<bool> elsewhere = false;
    RepeatingTimer timer(executor, 0ns, 10ms, [&] {
        if (!executor->isCurrent()) {
            elsewhere = true;
        }
        ++ticks;
    });
    for (int wait = 0; wait < 500 && ticks < 3; ++wait) {
        std::this_thread::sleep_for(5ms);
    }
    timer.cancel();
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(elsewhere);
}

TEST(RepeatingTimerTest, TicksDoNotPileUpBehindABusyExecutor) {
    auto executor = std::make_shared<SerialExecutor>();
    std::promise<void> release;
    executor->submit([busy = release.get_future().share()] { busy.wait(); });
    std::atomic<int> ticks = 0;
    RepeatingTimer timer(executor, 0ns, 1ms, [&] { ++ticks; });
    std::this_thread::sleep_for(100ms); // about a hundred ticks fall due
    release.set_value();
    executor->submit([] {}).get();
    EXPECT_EQ(ticks, 1);
}

TEST(RepeatingTimerTest, NoTickRunsAfterCancel) {
    auto executor = std::make_shared<SerialExecutor>();
    std::promise<void> release;
    executor->submit([busy = release.get_future().share()] { busy.wait(); });
    std::atomic<int> ticks = 0;
    RepeatingTimer timer(executor, 0ns, 1ms, [&] { ++ticks; });
    std::this_thread::sleep_for(20ms); // a tick is queued behind the busy task
    timer.cancel();
    release.set_value();
    executor->submit([] {}).get();
    EXPECT_EQ(ticks, 0);
}

TEST(RepeatingTimerTest, CancelFromItsOwnHandler) {
    auto executor = std::make_shared<SerialExecutor>();
    std::unique_ptr<RepeatingTimer> timer;
    std::atomic<int> ticks = 0;
    std::promise<void> cancelled;
    timer = std::make_unique<RepeatingTimer>(executor, 0ns, 1ms, [&] {
        if (++ticks == 1) {
            timer->cancel();
            cancelled.set_value();
        }
    });
    ASSERT_EQ(cancelled.get_future().wait_for(10s), std::future_status::ready);
    std::this_thread::sleep_for(20ms);
    executor->submit([] {}).get();
    EXPECT_EQ(ticks, 1);
}

} // namespace
} // namespace mirvak
