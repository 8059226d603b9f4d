#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <signal.h>
#include <sys/types.h>

#include <map>
#include <string>

namespace mirvak::test {

// The process that owns `busName` on the session bus of `environment` (this
// process's environment when empty), asked of the bus with gdbus; -1 when
// nobody owns the name.
inline pid_t busNameOwner(const std::string& busName, std::map<std::string, std::string> environment = {}) {
    ChildProcess::Options options;
    options.executable = "gdbus";
    options.arguments = {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                         busName};
    options.environment = environment.empty() ? ChildProcess::currentEnvironment() : std::move(environment);
    const ChildProcess::Output answer = ChildProcess::run(options);
    // "(uint32 1234,)"
    const std::size_t number = answer.standardOutput.find_first_of("0123456789", answer.standardOutput.find(' '));
    if (!answer.status.succeeded() || number == std::string::npos) {
        return -1;
    }
    return static_cast<pid_t>(std::stol(answer.standardOutput.substr(number)));
}

// A process held stopped (SIGSTOP) while this lives, and let go on (SIGCONT)
// at its end: a service that takes calls and never answers them.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid) : pid_(pid) {
        if (pid_ > 0) {
            ::kill(pid_, SIGSTOP);
        }
    }
    ~StoppedProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
        }
    }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

} // namespace mirvak::test
