#include "Mirvak/processing-control/ProcessingControl.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::eventually;
using test::processState;
using test::readFile;

// Pause, resume and stop of the children of a run. A supervised helper is
// stood in for by cat, which echoes every command line it is sent into the
// log, so the log is the list of commands.
class ProcessingControlPauseTest : public testing::Test {
protected:
    // Starts `run` on another thread with a body that reports the child and
    // then waits for it to exit.
    std::future<void> start(fs::path executable, std::vector<std::string> arguments,
                            ProcessingControl::Launch options) {
        auto future = std::async(std::launch::async, [=, this] {
            control->run(executable, arguments, log, options, [this](ChildProcess& child) {
                started.set_value(child.pid());
                child.wait();
            });
        });
        pid = started.get_future().get();
        return future;
    }
    static ProcessingControl::Launch supervised() {
        ProcessingControl::Launch options;
        options.commandInput = true;
        return options;
    }

    test::TemporaryFolder folder;
    fs::path log = folder.path() / "helper.log";
    std::shared_ptr<ProcessingControl> control = ProcessingControl::make();
    std::promise<pid_t> started;
    pid_t pid = -1;
};

TEST_F(ProcessingControlPauseTest, SupervisedHelperGetsEachChangeOnceThenStop) {
    auto run = start("/bin/cat", {}, supervised());
    control->setPaused(true);
    control->setPaused(true);  // already paused: nothing sent
    control->setPaused(false);
    control->setPaused(false); // already running: nothing sent
    control->cancel();         // "stop", then the input closes and cat ends
    EXPECT_THROW(run.get(), ProcessingInterrupted);
    EXPECT_EQ(readFile(log), "pause\nresume\nstop\n");
}

TEST_F(ProcessingControlPauseTest, CancelledRunStartsNothing) {
    control->cancel();
    EXPECT_THROW(control->run("/usr/bin/touch", {(folder.path() / "started").string()}, log), ProcessingInterrupted);
    EXPECT_FALSE(fs::exists(folder.path() / "started"));
    EXPECT_THROW(control->waitWhilePaused(), ProcessingInterrupted);
}

TEST_F(ProcessingControlPauseTest, PausedPlainChildIsSuspendedAndCancelStillEndsIt) {
    auto run = start("/bin/sleep", {"1000"}, {});
    control->setPaused(true);
    EXPECT_TRUE(eventually([&] { return processState(pid) == 'T'; }));
    control->setPaused(false);
    EXPECT_TRUE(eventually([&] { return processState(pid) == 'S'; }));
    control->setPaused(true);
    EXPECT_TRUE(eventually([&] { return processState(pid) == 'T'; }));
    control->cancel(); // continued, then terminated
    EXPECT_THROW(run.get(), ProcessingInterrupted);
}

TEST_F(ProcessingControlPauseTest, UnpausableChildRunsOnAndTheRunWaitsForResume) {
    ProcessingControl::Launch unpausable;
    unpausable.pausable = false;
    auto run = start("/bin/sleep", {"0.3"}, unpausable);
    control->setPaused(true);
    EXPECT_NE(processState(pid), 'T');
    // The child finishes while paused (the body reaps it); the run does not
    // hand control back until the pause ends.
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    control->setPaused(false);
    run.get();
}

TEST_F(ProcessingControlPauseTest, ChildShuttingDownIsLeftAloneByPauses) {
    std::promise<void> shut;
    auto run = std::async(std::launch::async, [&] {
        control->run("/bin/cat", {}, log, supervised(), [&](ChildProcess& child) {
            control->beginShutdown(child); // sends "resume"
            shut.set_value();
            child.wait();
        });
    });
    shut.get_future().get();
    control->setPaused(true);
    control->cancel();
    EXPECT_THROW(run.get(), ProcessingInterrupted);
    EXPECT_EQ(readFile(log), "resume\nstop\n");
}

TEST_F(ProcessingControlPauseTest, HelperLingeringAfterItsWorkIsKilled) {
    // Columns: name, shutdown grace. A negative grace counts as none.
    for (const double grace : {-1.0, 0.2}) {
        SCOPED_TRACE(grace);
        ProcessingControl::Launch options;
        options.shutdownGrace = grace;
        try {
            control->run("/bin/sleep", {"1000"}, log, options, [](ChildProcess&) {});
            FAIL() << "a lingering helper was accepted";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), "Helper did not shut down after completing its work");
        }
    }
}

TEST_F(ProcessingControlPauseTest, BodyFailurePassesOnOnceTheChildIsFinished) {
    pid_t child = -1;
    EXPECT_THROW(control->run("/bin/sleep", {"1000"}, log, {},
                              [&](ChildProcess& process) {
                                  child = process.pid();
                                  throw Error("body failed");
                              }),
                 Error);
    // The child was stopped and reaped before the failure came back.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child)));
}

TEST_F(ProcessingControlPauseTest, ServerWatch) {
    ChildProcess::Options sleeper;
    sleeper.executable = "/bin/sleep";
    sleeper.arguments = {"1000"};
    // Columns: name, server alive, budget, expected message.
    struct Case {
        const char* name;
        bool serverAlive;
        double budget;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"serverDies", false, 60, "Local summary server exited during inference; inspect server.log"},
        {"budgetRunsOut", true, 0.2, "Local summary request timed out"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ChildProcess server(sleeper);
        if (!row.serverAlive) {
            server.kill();
            server.wait();
        }
        double remaining = row.budget;
        try {
            control->runWatchingServer("/bin/sleep", {"1000"}, folder.path() / "request.log", server, remaining);
            FAIL() << "the request succeeded";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }
    // A request that ends in time succeeds and leaves the rest of the budget.
    ChildProcess server(sleeper);
    double remaining = 60;
    control->runWatchingServer("/bin/true", {}, folder.path() / "request.log", server, remaining);
    EXPECT_GT(remaining, 0);
}

TEST_F(ProcessingControlPauseTest, CancelCallsTheNetworkHook) {
    int calls = 0;
    control->setCancelNetwork([&] { ++calls; });
    control->cancel();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace mirvak
