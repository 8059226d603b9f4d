// The worker pool: its threads overlap, and shutting it down answers every
// queued task with the stopped token before the threads are joined.
#include "MirvakCore/platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

// Opened once by the test; waiting threads wait until then.
class Gate {
public:
    void open() { promise_.set_value(); }
    void wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

TEST(WorkerPool, RunsAsManyTasksAtOnceAsItHasThreads) {
    WorkerPool pool(2);
    Gate release;
    std::atomic<int> running = 0;
    std::promise<void> bothRunning;
    std::atomic<bool> third = false;
    for (int task = 0; task < 2; ++task) {
        pool.submit([&](std::stop_token) {
            if (++running == 2) {
                bothRunning.set_value();
            }
            release.wait();
        });
    }
    pool.submit([&](std::stop_token) { third = true; });
    ASSERT_EQ(bothRunning.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(third) << "a third task waits for a free thread";
    release.open();
    pool.shutDown();
    EXPECT_TRUE(third);
}

TEST(WorkerPool, ShuttingDownAnswersQueuedAndLaterTasksWithTheStoppedToken) {
    WorkerPool pool(1);
    std::promise<void> running;
    // Holds the one thread until shutdown stops its token.
    pool.submit([&](std::stop_token stop) {
        running.set_value();
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    running.get_future().wait();
    std::vector<bool> stoppedWhenRun;
    for (int task = 0; task < 3; ++task) {
        pool.submit([&](std::stop_token stop) { stoppedWhenRun.push_back(stop.stop_requested()); });
    }
    pool.shutDown();
    EXPECT_EQ(stoppedWhenRun, (std::vector<bool>{true, true, true})) << "queued tasks still run, as stopped";

    bool ranHere = false;
    pool.submit([&](std::stop_token stop) { ranHere = stop.stop_requested(); });
    EXPECT_TRUE(ranHere) << "after shutdown a task runs at once on the caller, stopped";
}

} // namespace
} // namespace mirvak
