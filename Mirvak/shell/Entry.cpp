/*
 * Turns the command line and one environment variable into a role and hands the process to that
 * role's runner. The process entry first takes the variable out of the environment, then asks for
 * the role. The interactive role gets the original argc and argv; the others go to the second
 * overload, which works out the role again from the same two values. The rules are tried from top
 * to bottom, so moving one can change the role a command line gets.
 */
#include "Mirvak/recording/automation/RecordingIntentCommand.h"
#include "Mirvak/shell/Entry.h"

#include "Mirvak/capture/CaptureWorker.h"
#include "Mirvak/capture/MediaSelfTest.h"
#include "Mirvak/processing/ProcessingHelperSupervisor.h"
#include "Mirvak/processing/ProcessingWorker.h"
#include "Mirvak/search/DesktopSearchProvider.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/detection/NativeMessagingHost.h"
#include "Mirvak/shell/ScreenPermissionProbe.h"
#include "speech-helper/OnDeviceSpeechHelper.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace mirvak {

namespace {

// The process without interface or services, as test harnesses start it:
// it waits for nothing but the request to end (SIGTERM, SIGINT or SIGHUP)
// and then ends normally.
int runBareEventLoop() {
    // sigwait needs these signals blocked: otherwise their default action would kill the process
    // before it could return 0.
    sigset_t terminationSet;
    sigemptyset(&terminationSet);
    sigaddset(&terminationSet, SIGTERM);
    sigaddset(&terminationSet, SIGINT);
    sigaddset(&terminationSet, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &terminationSet, nullptr);
    int received = 0;
    // A nonzero result is an error and not a received signal, so the wait starts again.
    while (sigwait(&terminationSet, &received) != 0) {
    }
    return 0;
}

} // namespace

Entry::RunMode Entry::mode(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& runningTests) {
    const std::size_t count = arguments.size();
    // Compares only the element right after the executable path. A match also proves that there
    // are at least two elements, which `arguments.begin() + 2` in `run` relies on.
    auto flag = [&](const char* name) { return count >= 2 && arguments[1] == name; };

    if (count >= 3 && flag("--processing-helper-supervisor")) {
        return RunMode::processingHelperSupervisor;
    }
    if (flag("--speech-helper")) {
        return RunMode::speechHelper;
    }
    if (flag("intent")) {
        return RunMode::intent;
    }
    // Ranks below the three roles above, which keep their own work even with the variable set, and
    // overrides all the rules below. Only the exact text 1 counts; an absent value compares
    // unequal.
    if (runningTests == "1") {
        return RunMode::runningTests;
    }
    // `--idle-seconds` without its number makes the count 3, so this rule fails and the process
    // ends up interactive.
    if (flag("--search-provider") && (count == 2 || (count == 4 && arguments[2] == "--idle-seconds"))) {
        return RunMode::searchProvider;
    }
    // A search activity's text comes from the desktop's search, so none of
    // it may pass for an option of another role.
    if (count == 4 && flag("--search-activity")) {
        return RunMode::interactive;
    }
    if (count == 2 && flag("--check-screen-permission")) {
        return RunMode::screenPermissionProbe;
    }
    if (count == 3 && flag("--install-browser-bridge")) {
        return RunMode::browserBridgeInstaller;
    }
    if (count >= 4 && flag("--native-host")) {
        return RunMode::nativeHost;
    }
    if (count == 3 && flag("--processing-worker")) {
        return RunMode::processingWorker;
    }
    if (count == 3 && flag("--capture-worker")) {
        return RunMode::captureWorker;
    }
    // Looks at every position, so it has to follow the exact-count rules. `--processing-worker
    // --self-test` has count 3 and is a worker whose file is called `--self-test`; with one more
    // argument the count is 4 and this rule matches.
    if (std::find(arguments.begin(), arguments.end(), "--self-test") != arguments.end()) {
        return RunMode::selfTest;
    }
    return RunMode::interactive;
}

std::optional<std::string> Entry::takeRunningTestsVariable() {
    std::optional<std::string> value;
    if (const char* text = std::getenv(runningTestsVariable)) {
        // Copied before the removal below, because the pointer from getenv leads into the
        // environment itself.
        value = text;
    }
    ::unsetenv(runningTestsVariable);
    return value;
}

int Entry::run(int argc, char** argv) {
    // Taken once and handed on from here, since a second take would find the variable gone.
    std::optional<std::string> runningTests = takeRunningTestsVariable();
    const std::vector<std::string> arguments(argv, argv + argc);
    if (mode(arguments, runningTests) == RunMode::interactive) {
        return runInteractiveApplication(argc, argv, arguments, runningTests == "1");
    }
    return run(arguments, runningTests);
}

int Entry::run(const std::vector<std::string>& arguments, const std::optional<std::string>& runningTests) {
    switch (mode(arguments, runningTests)) {
    case RunMode::processingHelperSupervisor:
        return ProcessingHelperSupervisor::run(arguments[2],
                                               std::vector<std::string>(arguments.begin() + 3, arguments.end()));
    case RunMode::speechHelper:
        OnDeviceSpeechHelper::run(std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    case RunMode::intent:
        return RecordingIntentCommand::run(std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    case RunMode::runningTests:
        return runBareEventLoop();
    case RunMode::searchProvider:
        return DesktopSearchProvider::run(arguments);
    case RunMode::screenPermissionProbe:
        return probeScreenPermission();
    case RunMode::browserBridgeInstaller:
        return installBrowserBridge(arguments[2]);
    case RunMode::nativeHost:
        return runNativeMessagingHost(arguments[2], arguments[3]);
    case RunMode::processingWorker:
        ProcessingWorker::run(arguments[2]);
    case RunMode::captureWorker:
        runCaptureWorker(arguments[2]);
    case RunMode::selfTest:
        return MediaSelfTest::run();
    case RunMode::interactive: {
        // QApplication keeps references to argc and argv for its lifetime.
        std::vector<std::string> copies = arguments;
        // These point into the strings of `copies`, which must neither change nor go away while
        // the application runs.
        std::vector<char*> pointers;
        for (std::string& argument : copies) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        // Leaves out the closing null: three arguments give four pointers and a count of 3.
        int count = static_cast<int>(copies.size());
        return runInteractiveApplication(count, pointers.data(), arguments, runningTests == "1");
    }
    }
    return 1;
}

} // namespace mirvak
