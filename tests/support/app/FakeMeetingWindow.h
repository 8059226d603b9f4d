#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// A meeting application's window (tests/helpers/fake-meeting-window, an
// executable named "zoom") on the test display, driven by the commands it reads: "lobby", "joined",
// "reconnecting", "ended", "windows <n>", "size <w>x<h>", "title <text>", and for its chat "rows <n>",
// "chat-pane <wrappers>", "say <author>|<text>", "blank".
// Its environment names the session bus whose accessibility bus its
// controls appear on.
class FakeMeetingWindow {
public:
    FakeMeetingWindow(const std::map<std::string, std::string>& environment, std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.executable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests/fake-meeting-window/zoom";
        options.arguments = std::move(arguments);
        options.environment = environment;
        options.standardInput = ChildProcess::Stream::pipe;
        options.standardOutput = ChildProcess::Stream::pipe;
        options.standardError = ChildProcess::Stream::null;
        process_ = std::make_unique<ChildProcess>(options);
        ready_ = process_->readLine() == std::optional<std::string>("ready");
    }
    ~FakeMeetingWindow() {
        if (process_) {
            process_->kill();
            process_->wait();
        }
    }

    bool ready() const { return ready_; }
    std::int32_t processID() const { return static_cast<std::int32_t>(process_->pid()); }
    // Sends one command and waits for the window to have shown it.
    bool send(const std::string& command) {
        process_->writeToStandardInput(command + "\n");
        return process_->readLine() == std::optional<std::string>("ok " + command);
    }
    void kill() {
        process_->kill();
        process_->wait();
        process_.reset();
    }

private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

} // namespace mirvak::test
