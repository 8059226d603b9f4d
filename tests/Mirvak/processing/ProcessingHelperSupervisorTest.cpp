#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::eventually;
using test::processState;
using testing::StartsWith;

std::string command(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// `Mirvak --processing-helper-supervisor <helper> ...` with a pipe to its
// standard input, and the helper's process id once it runs.
class SupervisorTest : public testing::Test {
protected:
    void start(std::vector<std::string> helper, std::string expectedName) {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"--processing-helper-supervisor"};
        options.arguments.insert(options.arguments.end(), helper.begin(), helper.end());
        options.standardInput = ChildProcess::Stream::pipe;
        options.standardOutput = ChildProcess::Stream::null;
        options.standardErrorFile = folder.path() / "supervisor.log";
        supervisor = std::make_unique<ChildProcess>(std::move(options));
        if (expectedName.empty()) {
            return;
        }
        // The helper is ready once it runs its own program (after exec).
        ASSERT_TRUE(eventually([&] {
            std::ifstream file("/proc/" + std::to_string(supervisor->pid()) + "/task/" +
                               std::to_string(supervisor->pid()) + "/children");
            pid_t child = 0;
            if (file >> child && command(child) == expectedName) {
                helper_ = child;
                return true;
            }
            return false;
        }));
    }
    int exitCode() {
        const ExitStatus status = supervisor->wait();
        EXPECT_TRUE(status.code) << "the supervisor itself was ended by a signal";
        return status.code.value_or(-1);
    }

    test::TemporaryFolder folder;
    std::unique_ptr<ChildProcess> supervisor;
    pid_t helper_ = -1;
};

TEST_F(SupervisorTest, PauseAndResumeSuspendAndContinueTheHelper) {
    start({"/bin/sleep", "1000"}, "sleep");
    supervisor->writeToStandardInput("pause\n");
    EXPECT_TRUE(eventually([&] { return processState(helper_) == 'T'; }));
    supervisor->writeToStandardInput("resume\r\n"); // a carriage return before the line feed is no part of it
    EXPECT_TRUE(eventually([&] { return processState(helper_) == 'S'; }));
    supervisor->writeToStandardInput("stop\n");
    EXPECT_EQ(exitCode(), 128 + SIGTERM);
}

TEST_F(SupervisorTest, EveryOtherWayOfEndingStopsTheHelper) {
    // Columns: name, what the test does to the supervisor.
    const std::vector<std::pair<std::string, std::function<void(ChildProcess&)>>> cases = {
        {"endOfInput", [](ChildProcess& s) { s.closeStandardInput(); }},
        {"stopWhilePaused", [](ChildProcess& s) { s.writeToStandardInput("pause\nstop\n"); }},
        {"otherCase", [](ChildProcess& s) { s.writeToStandardInput("Pause\n"); }},
        {"trailingBlank", [](ChildProcess& s) { s.writeToStandardInput("pause \n"); }},
        {"terminateSignal", [](ChildProcess& s) { s.terminate(); }},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        start({"/bin/sleep", "1000"}, "sleep");
        end(*supervisor);
        // The helper got SIGTERM (continued first when it was suspended), and
        // the supervisor passes its death on as 128 + 15.
        EXPECT_EQ(exitCode(), 128 + SIGTERM);
    }
}

TEST_F(SupervisorTest, HelperIgnoringTheTerminateSignalIsKilled) {
    start({"/bin/sh", "-c", "trap '' TERM; exec sleep 1000"}, "sleep");
    supervisor->closeStandardInput();
    EXPECT_EQ(exitCode(), 128 + SIGKILL);
}

TEST_F(SupervisorTest, ExitCodesAndSignalDeathsArePassedOn) {
    // The helper's input is the null device: it reads nothing and ends with
    // its own status, whatever the supervisor's input holds.
    start({"/bin/sh", "-c", "read line; exit 3"}, "");
    EXPECT_EQ(exitCode(), 3);

    start({"/bin/sleep", "1000"}, "sleep");
    ::kill(helper_, SIGSEGV);
    EXPECT_EQ(exitCode(), 128 + SIGSEGV);
}

TEST_F(SupervisorTest, HelperThatCannotStartGivesOne) {
    ChildProcess::Options options;
    options.executable = MIRVAK_EXECUTABLE;
    options.arguments = {"--processing-helper-supervisor", (folder.path() / "missing").string(), "x"};
    const auto output = ChildProcess::run(std::move(options));
    EXPECT_EQ(output.status, (ExitStatus{1, std::nullopt}));
    EXPECT_THAT(output.standardError, StartsWith("Cannot start processing helper: "));

    // A bare name is a path in the working folder, never a program on PATH.
    ChildProcess::Options bare;
    bare.executable = MIRVAK_EXECUTABLE;
    bare.arguments = {"--processing-helper-supervisor", "true"};
    bare.workingDirectory = folder.path();
    const auto refused = ChildProcess::run(std::move(bare));
    EXPECT_EQ(refused.status, (ExitStatus{1, std::nullopt}));
}

} // namespace
} // namespace mirvak
