#pragma once

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/ProcessState.h"
#include "tests/support/StoppedProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace mirvak::test {

// Another process (the catalog_queue_client helper) that takes the
// transcript write lock of the meeting folder `meeting` and is then
// stopped (SIGSTOP) while it holds it, once the object is made: a writer
// that never goes on. At the
// object's end it goes on, lets go and ends. `scratch`: a folder for the
// helper's own catalog file.
class StoppedLockHolder {
public:
    StoppedLockHolder(const std::filesystem::path& meeting, const std::filesystem::path& scratch) {
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";
        options.arguments = {(scratch / "lock-holder.sqlite").string(), "lock", meeting.string()};
        options.standardInput = ChildProcess::Stream::pipe;
        process_ = std::make_unique<ChildProcess>(std::move(options));
        if (process_->readLine() != "locked") {
            throw std::runtime_error("the lock holder did not take the lock");
        }
        stopped_.emplace(process_->pid());
        if (!eventually([&] { return processState(process_->pid()) == 'T'; }, std::chrono::seconds(30))) {
            throw std::runtime_error("the lock holder did not stop");
        }
    }
    ~StoppedLockHolder() {
        stopped_.reset();
        process_->closeStandardInput();
        process_->wait();
    }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;

    pid_t pid() const { return process_->pid(); }

private:
    std::unique_ptr<ChildProcess> process_;
    std::optional<StoppedProcess> stopped_;
};

} // namespace mirvak::test
