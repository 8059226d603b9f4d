/*
 * Brings up a session bus and a keyring daemon through shell commands. The environment is set
 * before each starts, since both inherit it from this process. The bus forks into the background,
 * so its printed process id is the only handle on it: the constructor stores the id and the
 * destructor signals it.
 */
#include "tests/support/PrivateKeyring.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace mirvak::test {

namespace {

// The exit status is dropped, and a failed `popen` gives the same empty string as a silent
// command.
std::string runShell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return output;
    }
    char buffer[512];
    while (::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    ::pclose(pipe);
    return output;
}

} // namespace

PrivateKeyring::PrivateKeyring() {
    const std::filesystem::path runtime = home_.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string started = runShell("dbus-daemon --session --fork --print-address=1 --print-pid=1");
    // The output is the address, then the process id, one per line. If it is empty, `find` gives
    // npos and npos + 1 wraps to 0, so `substr` stays in range and `atoi` yields 0.
    const std::string address = started.substr(0, started.find('\n'));
    const int pid = std::atoi(started.substr(started.find('\n') + 1).c_str());
    if (address.empty() || pid <= 0) {
        return;
    }
    busPid_ = pid;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // Runs after the bus address is set, so the daemon joins this bus. `printf %s` adds no line
    // break, which would otherwise become part of the password.
    runShell("printf %s 'keyring-password' | gnome-keyring-daemon --unlock --components=secrets");
}

PrivateKeyring::~PrivateKeyring() {
    // The keyring daemon leaves when its bus goes away.
    if (busPid_ > 0) {
        ::kill(busPid_, SIGTERM);
    }
}

} // namespace mirvak::test
