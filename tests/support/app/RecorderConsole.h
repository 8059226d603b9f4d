/*
 * Runs the console harness for a test and talks to it in lockstep over its standard streams. ask()
 * writes one line and reads one back, so only their order pairs answers with commands.
 */
#pragma once

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// The console harness (`tests/recorder-console`) as a child process over
// a library whose setup is complete: one JSON answer per command line.
class RecorderConsole {
public:
    RecorderConsole(const std::filesystem::path& library, const std::string& worker,
                    const std::vector<std::string>& flags = {}) {
        ChildProcess::Options console;
        console.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/recorder-console";
        console.arguments = {"--library", library.string(), "--setup-complete", "--worker", worker};
        console.arguments.insert(console.arguments.end(), flags.begin(), flags.end());
        console.standardInput = ChildProcess::Stream::pipe;
        process_ = std::make_unique<ChildProcess>(console);
    }
    ~RecorderConsole() {
        // Ends the child by command, not by a signal, so its own exit status can be checked; a
        // failed exit fails the test.
        process_->writeToStandardInput("quit\n");
        EXPECT_TRUE(process_->wait().succeeded());
    }
    RecorderConsole(const RecorderConsole&) = delete;
    RecorderConsole& operator=(const RecorderConsole&) = delete;

    // `command` must hold no line break: "a\nb" would send two commands but read one answer,
    // leaving the second for the next call.
    nlohmann::json ask(const std::string& command) {
        process_->writeToStandardInput(command + "\n");
        const auto line = process_->readLine();
        if (!line) {
            // Records the failure without throwing, so the caller goes on with an empty object.
            ADD_FAILURE() << "no answer to " << command;
            return nlohmann::json::object();
        }
        return json::parse(*line);
    }
    // Lines read through this reference are lost to ask().
    ChildProcess& process() { return *process_; }

private:
    std::unique_ptr<ChildProcess> process_;
};

} // namespace mirvak::test
