/*
 * Exercises an executor that runs submitted tasks one after another on its own thread and hands
 * back results, exceptions and cancellations through futures. Gates make the timing certain: a
 * task opens one once it is running, so the test knows which task is active and which still waits
 * before it cancels or destroys the executor. The tests of cancellation and shutdown share one
 * pattern, in which a running task sees its stop token while waiting tasks end in
 * CancellationError without having run.
 */
#include "MirvakCore/platform/SerialExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

using namespace std::chrono_literals;

// A gate a test opens when it is ready; tasks block on it so the test
// controls what is running and what is still queued.
class Gate {
public:
    // May be called once per gate; a second set_value on the same promise throws.
    void open() { promise_.set_value(); }
    void wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    // Must be declared after promise_, since members are initialized in order and this one takes
    // its future from it.
    std::shared_future<void> future_ = promise_.get_future().share();
};

TEST(SerialExecutor, RunsTasksInSubmissionOrderOneAtATime) {
    SerialExecutor executor;
    std::vector<int> order; // touched only on the executor
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 200; ++i) {
        // The index is captured by copy because the loop moves on before the task runs.
        futures.push_back(executor.submit([&, i] {
            // fetch_add returns the count before the addition, so anything but 0 means another
            // task was inside at the same moment.
            if (running.fetch_add(1) != 0) {
                overlapped = true;
            }
            order.push_back(i);
            running.fetch_sub(1);
        }));
    }
    // Waiting for the futures makes it valid to read the unguarded vector on this thread
    // afterwards, and rethrows anything a task threw.
    for (auto& future : futures) {
        future.get();
    }
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

TEST(SerialExecutor, DeliversResultsAndExceptionsThroughFutures) {
    SerialExecutor executor;
    auto number = executor.submit([] { return 42; });
    auto text = executor.submit([](std::stop_token) { return std::string("done"); });
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // as void.
    auto failing = executor.submit([]() -> int { throw std::runtime_error("broken"); });
    // A captured unique_ptr makes the lambda move-only, so this line would not compile if submit
    // needed a copyable task.
    auto moveOnly = executor.submit([value = std::make_unique<int>(7)] { return *value; });
    EXPECT_EQ(number.get(), 42);
    EXPECT_EQ(text.get(), "done");
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_EQ(moveOnly.get(), 7);
}

TEST(SerialExecutor, TasksRunOnTheExecutorThread) {
    SerialExecutor executor;
    EXPECT_FALSE(executor.isCurrent());
    EXPECT_TRUE(executor.submit([&] { return executor.isCurrent(); }).get());
}

TEST(SerialExecutor, CancelAllStopsTheRunningTaskAndCancelsWaitingOnes) {
    SerialExecutor executor;
    Gate started;
    auto running = executor.submit([&](std::stop_token token) {
        started.open();
        while (!token.stop_requested()) {
            std::this_thread::sleep_for(1ms);
        }
        throw CancellationError();
    });
    std::atomic<bool> waitingRan{false};
    auto waiting = executor.submit([&] { waitingRan = true; });
    // Without this wait the cancellation could reach the first task while it was still queued, and
    // the test would no longer cover a running one.
    started.wait();

    executor.cancelAll();

    EXPECT_THROW(running.get(), CancellationError);
    EXPECT_THROW(waiting.get(), CancellationError);
    EXPECT_FALSE(waitingRan);

    // The executor keeps working, and new tasks get a token not yet stopped.
    auto after = executor.submit([](std::stop_token token) { return token.stop_requested(); });
    EXPECT_FALSE(after.get());
}

TEST(SerialExecutor, ARunningTaskThatIgnoresStopStillDeliversItsResult) {
    SerialExecutor executor;
    Gate started;
    Gate release;
    auto running = executor.submit([&] {
        started.open();
        release.wait();
        return 5;
    });
    started.wait();
    executor.cancelAll();
    // Opened after cancelAll, so the task is certain to be still running when the stop is
    // requested.
    release.open();
    EXPECT_EQ(running.get(), 5);
}

TEST(SerialExecutor, DestructionCancelsWaitingTasksAndJoins) {
    // The futures live outside the block so that they can be read after the executor is gone.
    std::future<void> waiting;
    std::future<bool> running;
    std::atomic<bool> waitingRan{false};
    {
        SerialExecutor executor;
        Gate started;
        running = executor.submit([&](std::stop_token token) {
            started.open();
            while (!token.stop_requested()) {
                std::this_thread::sleep_for(1ms);
            }
            return true;
        });
        waiting = executor.submit([&] { waitingRan = true; });
        started.wait();
    }
    // The task's loop ends only on a stop request, so a true result shows that destruction asked
    // for one.
    EXPECT_TRUE(running.get());
    EXPECT_THROW(waiting.get(), CancellationError);
    EXPECT_FALSE(waitingRan);
}

TEST(SerialExecutor, WorkSubmittedByATaskDuringShutdownIsCancelled) {
    std::future<void> inner;
    std::future<void> outer;
    {
        SerialExecutor executor;
        Gate started;
        outer = executor.submit([&](std::stop_token token) {
            started.open();
            while (!token.stop_requested()) {
                std::this_thread::sleep_for(1ms);
            }
            // Reached only after the stop request, which here comes from the executor's
            // destructor. The new task must still get a future that ends in CancellationError, or
            // the get below would fail or hang.
            inner = executor.submit([] {});
        });
        started.wait();
    }
    outer.get();
    EXPECT_THROW(inner.get(), CancellationError);
}

} // namespace
} // namespace mirvak
