#pragma once

#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/Eventually.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace mirvak::test {

// One run of `Mirvak --capture-worker <request>`: its standard output read
// through the recorder's decoder, its standard error in a log file.
class WorkerRun {
public:
    WorkerRun(const std::filesystem::path& executable, const std::filesystem::path& request, const std::filesystem::path& log)
        : WorkerRun(executable, {"--capture-worker", request.string()}, log) {}
    WorkerRun(const std::filesystem::path& executable, std::vector<std::string> arguments, const std::filesystem::path& log) {
        ChildProcess::Options options;
        options.executable = executable;
        options.arguments = std::move(arguments);
        options.standardInput = ChildProcess::Stream::pipe;
        options.standardOutput = ChildProcess::Stream::pipe;
        options.standardErrorFile = log;
        process_ = std::make_unique<ChildProcess>(std::move(options));
        reader_ = std::thread([this] {
            MessageDecoder decoder;
            char chunk[4096];
            for (;;) {
                const ssize_t count = ::read(process_->standardOutputDescriptor(), chunk, sizeof chunk);
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                if (count <= 0) {
                    break;
                }
                for (auto& message : decoder.append(std::string_view(chunk, static_cast<std::size_t>(count)))) {
                    messages.add(std::move(message));
                }
            }
        });
    }
    ~WorkerRun() {
        if (!process_->tryWait()) {
            process_->kill();
        }
        process_->wait();
        reader_.join();
    }

    void send(const std::string& line) { process_->writeToStandardInput(line + "\n"); }
    void sendBytes(std::string_view bytes) { process_->writeToStandardInput(bytes); }
    void closeInput() { process_->closeStandardInput(); }
    pid_t pid() const { return process_->pid(); }
    void kill() { process_->kill(); }

    // The exit status, or nothing when the worker does not end in time (it
    // is then killed).
    std::optional<ExitStatus> wait(std::chrono::seconds bound = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto status = process_->tryWait()) {
                reader_.join();
                reader_ = std::thread([] {});
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    bool waitFor(const std::string& kind, std::chrono::seconds bound = std::chrono::seconds(60)) {
        return messages.waitUntil(
            [&](const auto& all) {
                return std::any_of(all.begin(), all.end(), [&](const WorkerMessage& m) { return m.kind == kind; });
            },
            bound);
    }
    // Until a health report shows media written for every source, so that
    // a stop from now on has something to commit.
    bool waitForMedia(std::chrono::seconds bound = std::chrono::seconds(60)) {
        return messages.waitUntil(
            [](const auto& all) {
                return std::any_of(all.begin(), all.end(), [](const WorkerMessage& m) {
                    return m.kind == "health" && m.health && !m.health->empty() &&
                           std::all_of(m.health->begin(), m.health->end(),
                                       [](const TrackHealth& h) { return h.writtenThrough > 0; });
                });
            },
            bound);
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> result;
        for (const auto& message : messages.values()) {
            result.push_back(message.kind);
        }
        return result;
    }
    std::vector<WorkerMessage> of(const std::string& kind) const {
        std::vector<WorkerMessage> result;
        for (const auto& message : messages.values()) {
            if (message.kind == kind) {
                result.push_back(message);
            }
        }
        return result;
    }

    Collected<WorkerMessage> messages;

private:
    std::unique_ptr<ChildProcess> process_;
    std::thread reader_;
};

} // namespace mirvak::test
