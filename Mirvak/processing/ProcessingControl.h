#pragma once

#include "MirvakCore/platform/Error.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

class ChildProcess;

// A run was cancelled: "Processing stopped; work remains queued".
class ProcessingInterrupted : public Error {
public:
    ProcessingInterrupted();
};

// The cancel state of a set of child processes that do the heavy work of one
// run (here: the live speech helper of a recording). `run` starts a tool
// with its standard output and standard error in a log file and blocks until
// it has ended; `cancel` ends the run for good from any thread: every child
// still running is continued and sent SIGTERM, and killed 2 seconds later
// when it is still registered and running.
class ProcessingControl : public std::enable_shared_from_this<ProcessingControl> {
public:
    static std::shared_ptr<ProcessingControl> make();

    // Fails with `ProcessingInterrupted` once cancelled.
    void waitWhilePaused();
    void cancel();
    bool isCancelled() const;

    // Runs `executable` with `arguments` (no shell), standard input from the
    // null device, standard output and standard error into `log` (created
    // empty), until it exits. Throws `ProcessingInterrupted` when the run is
    // cancelled before or while the child runs, the start error when it
    // cannot start, and `CatalogError` (invalid) with "<file name> exited
    // <status>: <last 2000 characters of the log>" (or "No diagnostic
    // output" when the log is not UTF-8 text) for a non-zero exit; a child
    // still running `shutdownGrace` seconds after its work ended is killed
    // and fails with "Helper did not shut down after completing its work".
    void run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
             const std::filesystem::path& log, double shutdownGrace = 5);

    // Seconds between the terminate signal of a cancel and the kill.
    static constexpr double killDelay = 2.0;

private:
    ProcessingControl() = default;
    void requestStop(ChildProcess& child);
    void scheduleKill(const std::shared_ptr<ChildProcess>& child);

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::set<std::shared_ptr<ChildProcess>> children_;
};

} // namespace mirvak
