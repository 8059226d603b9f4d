#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The executable's entry point. Before anything else starts (no settings,
// no logging, no library) it decides from the command line and one
// environment variable which of the executable's roles this process plays,
// runs that role and ends with its status.
class Entry {
public:
    // The roles, in the order in which they are recognised.
    enum class RunMode {
        processingHelperSupervisor, // --processing-helper-supervisor <helper> [arguments...]
        speechHelper,               // --speech-helper [arguments...]
        intent,                     // intent [verb and options...]: the recording intents' client
        runningTests,               // MIRVAK_RUNNING_TESTS=1: a bare event loop, no interface or services
        searchProvider,             // --search-provider [--idle-seconds <N>]: the desktop's search provider
        screenPermissionProbe,      // --check-screen-permission, alone
        browserBridgeInstaller,     // --install-browser-bridge <browser>
        nativeHost,                 // --native-host <browser> <origin> [more...]
        processingWorker,           // --processing-worker <configuration file>
        captureWorker,              // --capture-worker <capture request file>
        selfTest,                   // --self-test anywhere on the command line (not in a search activity)
        interactive,                // anything else
    };

    static constexpr const char* runningTestsVariable = "MIRVAK_RUNNING_TESTS";

    // The role for an argument vector (element 0 the executable path) and
    // the value of MIRVAK_RUNNING_TESTS (absent when unset). The first rule
    // that matches decides; argument counts are exact where the role takes
    // a fixed number of arguments.
    static RunMode mode(const std::vector<std::string>& arguments, const std::optional<std::string>& runningTests);

    // Reads MIRVAK_RUNNING_TESTS and removes it from this process's
    // environment, so that no process started from here inherits it: a
    // worker that inherited it would take the bare test role instead of its
    // own and never do its work. Call only while the process has one thread.
    static std::optional<std::string> takeRunningTestsVariable();

    // The process entry: takes the variable, then runs the selected role.
    static int run(int argc, char** argv);
    static int run(const std::vector<std::string>& arguments, const std::optional<std::string>& runningTests);
};

} // namespace mirvak
