/*
 * Drives MicrophoneCaptureHandle with a fake session that logs its calls and can be made to block
 * in start. The handle works on the session in the background, so the tests wait for calls to show
 * up in the log or let the handle's destructor finish the work before comparing. Together they fix
 * the order of start and stop, and that a session is stopped once.
 */
#include "Mirvak/capture/MicrophoneCaptureHandle.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

// Records the calls it gets; its start can be held until the test lets go.
class RecordingSession : public MicrophoneCaptureSession {
public:
    void start() override {
        // Recorded before the wait, so a test can see that start was entered while it is still
        // held.
        record("start");
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !holdStart_; });
    }
    void stop() override { record("stop"); }

    void holdStarts() {
        std::lock_guard lock(mutex_);
        holdStart_ = true;
    }
    void releaseStarts() {
        {
            std::lock_guard lock(mutex_);
            holdStart_ = false;
        }
        released_.notify_all();
    }
    // Waits without a time limit, so a call that never comes hangs the test instead of failing it.
    void awaitCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return calls_.size() >= count; });
    }
    std::vector<std::string> calls() {
        // Returns a copy made under the lock, because the handle may be adding calls from another
        // thread.
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void record(const std::string& call) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        changed_.notify_all();
    }

    // Guards both the call list and the hold flag. The two condition variables keep their waiters
    // apart: changed_ is for tests, released_ for a held start.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable released_;
    std::vector<std::string> calls_;
    bool holdStart_ = false;
};

using Calls = std::vector<std::string>;

TEST(MicrophoneCaptureHandle, CallsReturnWhileTheSessionWorks) {
    auto session = std::make_shared<RecordingSession>();
    session->holdStarts();
    {
        MicrophoneCaptureHandle handle(session);
        handle.start();
        session->awaitCalls(1);
        // The session's start is still blocked; stop returns all the same.
        handle.stop();
        EXPECT_EQ(session->calls(), Calls{"start"});
        // The start has to be let go before the block ends, as the handle's destructor waits for
        // the work in progress. That wait is also why the list can be compared right after the
        // block.
        session->releaseStarts();
    }
    EXPECT_EQ(session->calls(), (Calls{"start", "stop"}));
}

TEST(MicrophoneCaptureHandle, BackToBackStartAndStopNeverLeaveItRunning) {
    // Which call gets through first depends on thread timing, so the race is run many times.
    for (int round = 0; round < 50; ++round) {
        auto session = std::make_shared<RecordingSession>();
        {
            MicrophoneCaptureHandle handle(session);
            handle.start();
            handle.stop();
        }
        // The start may or may not have come first; the stop is last.
        auto calls = session->calls();
        EXPECT_TRUE(calls == (Calls{"start", "stop"}) || calls == Calls{"stop"}) << calls.size();
    }
}

TEST(MicrophoneCaptureHandle, StopsOnceHoweverOftenAsked) {
    auto session = std::make_shared<RecordingSession>();
    {
        MicrophoneCaptureHandle handle(session);
        handle.start();
        session->awaitCalls(1);
        handle.stop();
        handle.stop();
    }
    EXPECT_EQ(session->calls(), (Calls{"start", "stop"}));
}

TEST(MicrophoneCaptureHandle, AStartQueuedBeforeTheStopButRunAfterItDoesNothing) {
    auto session = std::make_shared<RecordingSession>();
    session->holdStarts();
    MicrophoneCaptureHandle handle(session);
    handle.start();
    session->awaitCalls(1);
    // The second start waits behind the blocked first one; the stop comes
    // before it runs.
    handle.start();
    handle.stop();
    // Had the second start reached the session, it would have been the next call recorded and the
    // list would read start, start.
    session->releaseStarts();
    session->awaitCalls(2);
    handle.start();
    EXPECT_EQ(session->calls(), (Calls{"start", "stop"}));
}

TEST(MicrophoneCaptureHandle, DestructionStopsAStartedSession) {
    auto session = std::make_shared<RecordingSession>();
    {
        MicrophoneCaptureHandle handle(session);
        handle.start();
        // Without this wait the handle could be destroyed before its start had run, and the list
        // might then hold no start.
        session->awaitCalls(1);
    }
    EXPECT_EQ(session->calls(), (Calls{"start", "stop"}));
}

TEST(MicrophoneCaptureHandle, StoppedCallbackFollowsTheSessionsStopEveryTime) {
    auto session = std::make_shared<RecordingSession>();
    MicrophoneCaptureHandle handle(session);
    handle.start();
    session->awaitCalls(1);
    std::promise<Calls> first;
    // The list is copied inside the callback, which proves that the stop was recorded before the
    // callback ran. Waiting on the future also keeps the promise alive until it has been set.
    handle.stop([&] { first.set_value(session->calls()); });
    EXPECT_EQ(first.get_future().get(), (Calls{"start", "stop"}));
    // Asked again: the session is not stopped twice, and the callback still
    // comes, after that one stop.
    std::promise<Calls> second;
    handle.stop([&] { second.set_value(session->calls()); });
    EXPECT_EQ(second.get_future().get(), (Calls{"start", "stop"}));
}

} // namespace
} // namespace mirvak
