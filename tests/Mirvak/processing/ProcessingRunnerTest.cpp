#include "Mirvak/processing/ProcessingRunner.h"

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "MirvakCore/processing/ProcessingWorkerConfiguration.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The thread that owns the runner: exits are posted to it and run when it
// drains its queue.
class OwnerLoop {
public:
    ProcessingRunner::Post post() {
        return [this](std::function<void()> work) {
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(work));
            }
            changed_.notify_all();
        };
    }
    // Runs posted work until `done` holds (bounded: a broken runner fails
    // the test instead of hanging it).
    bool runUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_until(lock, end, [&] { return !queue_.empty(); })) {
                return false;
            }
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
        }
        return true;
    }

    // Runs what has been posted so far; returns how many.
    int drain() {
        std::deque<std::function<void()>> queue;
        {
            std::lock_guard lock(mutex_);
            queue.swap(queue_);
        }
        for (auto& work : queue) {
            work();
        }
        return static_cast<int>(queue.size());
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
};

class ProcessingRunnerTest : public testing::Test {
protected:
    ProcessingRunnerTest() {
        meeting = folder.path() / "meeting";
        fs::create_directories(meeting);
        // A stand-in worker: records its arguments and everything on its
        // standard input, says something on both streams, exits 3 once its
        // input ends.
        worker = folder.path() / "worker";
        std::ofstream(worker) << "#!/bin/sh\n"
                                 "echo \"$@\" > \"" << (folder.path() / "arguments").string() << "\"\n"
                                 "echo out; echo err >&2\n"
                                 "cat > \"" << (folder.path() / "input").string() << "\"\n"
                                 "exit 3\n";
        fs::permissions(worker, fs::perms::owner_all);
        job.id = std::string(64, 'c');
        job.request.directory = meeting.string();
        job.state = ProcessingJobState::running;
        job.leaseToken = "TOKEN-1";
    }

    fs::path logsFolder() const { return meeting / "processing" / "worker-logs"; }

    TemporaryFolder folder;
    fs::path meeting;
    fs::path worker;
    ProcessingJob job;
    OwnerLoop loop;
};

TEST_F(ProcessingRunnerTest, StartsTheWorkerWithItsConfigurationAndReportsItsExitOnTheOwnersThread) {
    ProcessingRunner runner(folder.path() / "catalog.sqlite", loop.post(), worker);
    std::optional<int> status;
    std::thread::id exitThread;
    runner.start(job, ProcessingPreferences(), [&](int code) {
        status = code;
        exitThread = std::this_thread::get_id();
    });
    EXPECT_TRUE(runner.isRunning());
    const fs::path configuration = logsFolder() / (job.id + "-TOKEN-1.json");
    const auto read = ProcessingWorkerConfiguration::read(configuration);
    EXPECT_EQ(read.catalog, folder.path() / "catalog.sqlite");
    EXPECT_EQ(read.jobID, job.id);
    EXPECT_EQ(read.leaseToken, "TOKEN-1");
    EXPECT_EQ(read.executables, ProcessingExecutables::from(ProcessingPreferences()));

    // A second start while it runs is refused and changes nothing.
    ProcessingJob other = job;
    other.leaseToken = "TOKEN-2";
    try {
        runner.start(other, ProcessingPreferences(), {});
        FAIL() << "started twice";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "Processing worker is already active or unclaimed");
    }
    EXPECT_FALSE(fs::exists(logsFolder() / (job.id + "-TOKEN-2.json")));

    runner.send("pause");
    runner.stop();
    ASSERT_TRUE(loop.runUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, 3);
    EXPECT_EQ(exitThread, std::this_thread::get_id());
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(readFile(folder.path() / "arguments"), "--processing-worker " + configuration.string() + "\n");
    EXPECT_EQ(readFile(folder.path() / "input"), "pause\nstop\n");
    EXPECT_EQ(readFile(logsFolder() / (job.id + "-TOKEN-1.log")), "out\nerr\n");

    // A new lease: new files beside the old ones.
    std::optional<int> second;
    runner.start(other, ProcessingPreferences(), [&](int code) { second = code; });
    runner.stop();
    ASSERT_TRUE(loop.runUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(fs::exists(logsFolder() / (job.id + "-TOKEN-1.log")));
    EXPECT_TRUE(fs::exists(logsFolder() / (job.id + "-TOKEN-2.log")));
}

TEST_F(ProcessingRunnerTest, RefusesAJobWithoutLeaseAndIgnoresCommandsWhileIdle) {
    ProcessingRunner runner(folder.path() / "catalog.sqlite", loop.post(), worker);
    runner.send("pause");
    runner.stop();
    job.leaseToken.reset();
    EXPECT_THROW(runner.start(job, ProcessingPreferences(), {}), CatalogError);
    EXPECT_FALSE(fs::exists(meeting / "processing"));
    EXPECT_FALSE(runner.isRunning());
}

TEST_F(ProcessingRunnerTest, AFailedLaunchLeavesTheRunnerIdleWithItsFiles) {
    ProcessingRunner runner(folder.path() / "catalog.sqlite", loop.post(), folder.path() / "missing");
    EXPECT_ANY_THROW(runner.start(job, ProcessingPreferences(), {}));
    EXPECT_FALSE(runner.isRunning());
    EXPECT_TRUE(fs::exists(logsFolder() / (job.id + "-TOKEN-1.json")));
    EXPECT_TRUE(fs::exists(logsFolder() / (job.id + "-TOKEN-1.log")));
}

TEST_F(ProcessingRunnerTest, AnExitAfterTheRunnerIsGoneReachesNobody) {
    bool called = false;
    {
        ProcessingRunner runner(folder.path() / "catalog.sqlite", loop.post(), worker);
        runner.start(job, ProcessingPreferences(), [&](int) { called = true; });
    } // stops the worker and waits for it, so its exit has been posted
    EXPECT_EQ(loop.drain(), 1);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace mirvak::test
