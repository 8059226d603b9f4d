#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// One of the listeners on the accessibility bus (tests/helpers/atspi-focus,
// atspi-notices, atspi-reader) running beside the application, and the
// lines it prints, read as they come: a line at a time once it is whole,
// with a bound on how long to wait for more, so that a test waits for what
// it expects to hear and not for a delay.
class BusListener {
public:
    // Starts the helper program `program` (built under tests/) with these
    // arguments in `environment`; with `input`, its standard input is a
    // pipe for commands.
    BusListener(const std::string& program, std::vector<std::string> arguments,
                const std::map<std::string, std::string>& environment, bool input = false) {
        ChildProcess::Options options;
        options.executable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests" / program;
        options.arguments = std::move(arguments);
        options.environment = environment;
        if (input) {
            options.standardInput = ChildProcess::Stream::pipe;
        }
        options.standardOutput = ChildProcess::Stream::pipe;
        process_ = std::make_unique<ChildProcess>(options);
    }

    ChildProcess& process() { return *process_; }

    // The next whole line among those read, without its line feed; none
    // while no whole line waits.
    std::optional<std::string> nextLine() {
        const std::size_t end = pending_.find('\n');
        if (end == std::string::npos) {
            return std::nullopt;
        }
        std::string next = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return next;
    }

    // Reads what the listener printed within `bound`; false when nothing
    // came in that time or its output ended.
    bool readMore(std::chrono::milliseconds bound) {
        pollfd readable{process_->standardOutputDescriptor(), POLLIN, 0};
        char chunk[65536];
        const ssize_t count = ::poll(&readable, 1, static_cast<int>(bound.count())) > 0
                                  ? ::read(readable.fd, chunk, sizeof chunk)
                                  : 0;
        if (count <= 0) {
            return false;
        }
        pending_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string pending_;
};

} // namespace mirvak::test
