// The recording commands of the console harness, with the real capture
// worker recording a window of the test display.

#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestWindow.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>

namespace mirvak::test {
namespace {

class RecorderConsoleCapture : public testing::Test {
protected:
    void SetUp() override {
        TestWindow::Options options;
        options.width = 320;
        options.height = 240;
        options.frameRate = 15;
        options.toneFrequency = 660;
        window = std::make_unique<TestWindow>(options);
        ChildProcess::Options console;
        console.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/recorder-console";
        console.arguments = {"--library", (folder.path() / "Library").string(), "--setup-complete", "--worker",
                             MIRVAK_EXECUTABLE};
        console.standardInput = ChildProcess::Stream::pipe;
        process = std::make_unique<ChildProcess>(console);
    }
    void TearDown() override {
        process->writeToStandardInput("quit\n");
        EXPECT_TRUE(process->wait().succeeded());
    }

    nlohmann::json ask(const std::string& command) {
        process->writeToStandardInput(command + "\n");
        const auto line = process->readLine();
        if (!line) {
            ADD_FAILURE() << "no answer to " << command;
            return nlohmann::json::object();
        }
        return json::parse(*line);
    }
    void expectPhase(const std::string& phase, int seconds = 60) {
        const auto answer = ask("wait-phase " + phase + " " + std::to_string(seconds));
        EXPECT_EQ(answer.value("timedOut", true), false) << answer.dump();
    }

    TemporaryFolder folder;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<ChildProcess> process;
};

TEST_F(RecorderConsoleCapture, StartPauseResumeStop) {
    const auto started = ask("start --window " + std::to_string(window->windowID())
                             + " --title Console check --options video applicationAudio");
    EXPECT_EQ(started["problem"], nullptr) << started.dump();
    EXPECT_EQ(started["phase"], "Starting capture");
    expectPhase("Recording · verifying");
    expectPhase("Recording");
    const auto pid = ask("worker-pid")["workerPID"];
    ASSERT_TRUE(pid.is_number());
    EXPECT_EQ(::kill(pid.get<pid_t>(), 0), 0);

    EXPECT_EQ(ask("pause")["phase"], "Pausing");
    expectPhase("Paused");
    EXPECT_EQ(ask("worker-pid")["workerPID"], nullptr);
    const auto generation = ask("state")["workerGeneration"];
    EXPECT_EQ(ask("resume")["phase"], "Starting capture");
    EXPECT_NE(ask("state")["workerGeneration"], generation);
    expectPhase("Recording");
    EXPECT_EQ(ask("stop")["phase"], "Stopping");
    expectPhase("Ready");
    const auto done = ask("state");
    EXPECT_EQ(done["problem"], nullptr) << done.dump();
    ASSERT_EQ(done["entries"].size(), 1u);
    EXPECT_EQ(done["entries"][0]["title"], "Console check");
    EXPECT_EQ(done["entries"][0]["state"], "finalized");
}

} // namespace
} // namespace mirvak::test
