/*
 * Checks how the command line and the test variable select a run mode, first by calling
 * Entry::mode on a table of argument lists, then by starting the built executable. The process
 * tests point TMPDIR at a folder of their own, which lets them see whether a self-test folder was
 * left behind. One runs the self-test to its end; the other sets the test variable, waits until
 * the process sleeps in its bare loop and then asks it to end.
 */
#include "Mirvak/shell/Entry.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace mirvak {
namespace {

using Mode = Entry::RunMode;

struct ModeCase {
    const char* name;
    std::vector<std::string> arguments; // after the executable path
    // Empty means the variable is not set, which differs from being set to "". Of the values tried
    // here, only "1" selects the test mode.
    std::optional<std::string> runningTests;
    Mode mode;
};

class EntryMode : public testing::TestWithParam<ModeCase> {};

TEST_P(EntryMode, FirstMatchingRuleDecides) {
    const ModeCase& c = GetParam();
    // Entry::mode expects the executable path first, so the row's arguments are appended after it.
    std::vector<std::string> arguments{"/usr/bin/Mirvak"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(Entry::mode(arguments, c.runningTests), c.mode);
}

const std::optional<std::string> none;

// Several rows fix precedence: supervisor and speech helper win over the test variable, which wins
// over self-test and capture worker. Argument counts matter too: --processing-worker takes exactly
// one value, while --native-host accepts more than its two. In "--capture-worker --self-test" the
// second word is the worker's value, so the worker runs; with a request file before it, the
// self-test runs. After "--search-activity query" the same word is search text, and the mode stays
// interactive.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryMode,
    testing::Values(
        ModeCase{"supervisorWithoutHelperArguments", {"--processing-helper-supervisor", "/bin/helper"}, none,
                 Mode::processingHelperSupervisor},
        ModeCase{"supervisorWithoutHelperIsInteractive", {"--processing-helper-supervisor"}, none, Mode::interactive},
        ModeCase{"speechHelperAlone", {"--speech-helper"}, none, Mode::speechHelper},
        ModeCase{"speechHelperBeforeTests", {"--speech-helper", "--watch"}, "1", Mode::speechHelper},
        ModeCase{"supervisorBeforeTests", {"--processing-helper-supervisor", "/bin/helper"}, "1",
                 Mode::processingHelperSupervisor},
        ModeCase{"testsBeforeSelfTest", {"--self-test"}, "1", Mode::runningTests},
        ModeCase{"testsBeforeWorkers", {"--capture-worker", "request.json"}, "1", Mode::runningTests},
        ModeCase{"testsWithoutArguments", {}, "1", Mode::runningTests},
        ModeCase{"onlyTheValueOneCounts", {"--self-test"}, "true", Mode::selfTest},
        ModeCase{"emptyValueDoesNotCount", {}, "", Mode::interactive},
        ModeCase{"probeAlone", {"--check-screen-permission"}, none, Mode::screenPermissionProbe},
        ModeCase{"probeWithMoreIsNoProbe", {"--check-screen-permission", "extra"}, none, Mode::interactive},
        ModeCase{"installer", {"--install-browser-bridge", "chrome"}, none, Mode::browserBridgeInstaller},
        ModeCase{"installerWithoutBrowser", {"--install-browser-bridge"}, none, Mode::interactive},
        ModeCase{"nativeHost", {"--native-host", "chrome", "chrome-extension://x/"}, none, Mode::nativeHost},
        ModeCase{"nativeHostIgnoresMore", {"--native-host", "chrome", "origin", "more"}, none, Mode::nativeHost},
        ModeCase{"nativeHostWithoutOrigin", {"--native-host", "chrome"}, none, Mode::interactive},
        ModeCase{"processingWorker", {"--processing-worker", "job.json"}, none, Mode::processingWorker},
        ModeCase{"processingWorkerWithExtra", {"--processing-worker", "job.json", "x"}, none, Mode::interactive},
        ModeCase{"captureWorker", {"--capture-worker", "request.json"}, none, Mode::captureWorker},
        ModeCase{"captureWorkerWithSelfTest", {"--capture-worker", "request.json", "--self-test"}, none,
                 Mode::selfTest},
        ModeCase{"captureWorkerNamedSelfTest", {"--capture-worker", "--self-test"}, none, Mode::captureWorker},
        ModeCase{"selfTestAnywhere", {"--show-browser-guide", "--self-test"}, none, Mode::selfTest},
        ModeCase{"flagsAreCaseSensitive", {"--Self-Test"}, none, Mode::interactive},
        ModeCase{"launcherActionIsInteractive", {"--dock-action", "stop-recording"}, none, Mode::interactive},
        ModeCase{"searchProvider", {"--search-provider"}, none, Mode::searchProvider},
        ModeCase{"searchProviderWithIdleTime", {"--search-provider", "--idle-seconds", "2"}, none,
                 Mode::searchProvider},
        ModeCase{"searchProviderWithOtherArguments", {"--search-provider", "--self"}, none, Mode::interactive},
        ModeCase{"searchActivityIsInteractive", {"--search-activity", "item", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                 none, Mode::interactive},
        ModeCase{"searchActivityTextIsNoOption", {"--search-activity", "query", "--self-test"}, none,
                 Mode::interactive},
        ModeCase{"linkIsInteractive", {"mirvak://meeting/ABC?t=30"}, none, Mode::interactive},
        ModeCase{"anythingElse", {"--show-browser-guide"}, none, Mode::interactive}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The table runs under the suite name Cases/EntryMode, so this plain test with the same class name
// forms a suite of its own.
TEST(EntryMode, SelfTestMayBeTheExecutablePath) {
    // The search for the flag includes the first element, normally the executable path. An empty
    // list is accepted as well and gives the interactive mode.
    EXPECT_EQ(Entry::mode({"--self-test"}, none), Mode::selfTest);
    EXPECT_EQ(Entry::mode({}, none), Mode::interactive);
}

TEST(Entry, TakesTheTestVariableOutOfTheEnvironment) {
    ::setenv(Entry::runningTestsVariable, "1", 1);
    // Reading and removing are one step: the value is returned once, getenv then finds nothing,
    // and a second call gives an empty result. Later tests in this process therefore do not see
    // the variable either.
    EXPECT_EQ(Entry::takeRunningTestsVariable(), "1");
    EXPECT_EQ(std::getenv(Entry::runningTestsVariable), nullptr);
    EXPECT_EQ(Entry::takeRunningTestsVariable(), std::nullopt);
}

ChildProcess::Options mirvak(std::vector<std::string> arguments, const std::filesystem::path& temporary) {
    ChildProcess::Options options;
    options.executable = MIRVAK_EXECUTABLE;
    options.arguments = std::move(arguments);
    // Starts from a copy of the current environment, so that only TMPDIR differs from what the
    // test itself runs with.
    options.environment = ChildProcess::currentEnvironment();
    (*options.environment)["TMPDIR"] = temporary.string();
    return options;
}

// Looks at the direct children of the folder only and stops at the first name with the prefix. The
// folder must exist, since the iterator throws otherwise.
bool hasSelfTestFolder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("Mirvak-selftest-")) {
            return true;
        }
    }
    return false;
}

TEST(EntryProcess, SelfTestPassesInTheUsersTemporaryFolder) {
    test::TemporaryFolder temporary;
    // The process has ended by the time its status is read, so a self-test folder found afterwards
    // would be one it failed to remove.
    ChildProcess::Output output = ChildProcess::run(mirvak({"--self-test"}, temporary.path()));
    EXPECT_EQ(output.status.code, 0) << output.standardError;
    EXPECT_EQ(output.standardOutput,
              "PASS: 9 independently playable video/audio/microphone segments, hashes verified, "
              "synchronized composition 2.8s\n");
    EXPECT_FALSE(hasSelfTestFolder(temporary.path()));
}

// Whether the process sleeps waiting for a signal, as the bare event loop
// does until it is asked to end.
bool waitsForSignals(pid_t pid) {
    // On Linux this file names the kernel function a process sleeps in. If it cannot be read, the
    // string stays empty and the answer is false, so the caller simply tries again.
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    // A substring match, because the kernel's symbol may carry a prefix or suffix around this
    // name.
    return where.find("sigtimedwait") != std::string::npos;
}

TEST(EntryProcess, TestVariableRunsTheBareLoopUntilAskedToEnd) {
    test::TemporaryFolder temporary;
    // ChildProcess never passes the variable on; env sets it for Mirvak.
    ChildProcess::Options options = mirvak({}, temporary.path());
    options.executable = "env";
    // env replaces itself with Mirvak, so the pid stays the same and can be watched. The
    // --self-test argument is there to show that the variable takes precedence over it.
    options.arguments = {"MIRVAK_RUNNING_TESTS=1", MIRVAK_EXECUTABLE, "--self-test"};
    ChildProcess process(options);
    bool waiting = false;
    // Up to 1000 tries with 10 ms pauses, so the wait gives up after roughly 10 s.
    for (int attempt = 0; attempt < 1000 && !waiting; ++attempt) {
        waiting = waitsForSignals(process.pid());
        if (!waiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The request to end must not be sent before this point: during env or start-up it could stop
    // the process before the loop is there to turn it into exit code 0.
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(process.tryWait()) << "the bare loop keeps running";
    process.terminate();
    EXPECT_EQ(process.readAll(), "") << "the self-test did not run";
    EXPECT_EQ(process.wait(), (ExitStatus{0, std::nullopt}));
    EXPECT_FALSE(hasSelfTestFolder(temporary.path()));
}

} // namespace
} // namespace mirvak
