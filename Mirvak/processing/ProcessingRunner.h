#pragma once

#include "Mirvak/processing/ProcessingScheduling.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

struct ProcessingJob;
struct ProcessingPreferences;

// Starts the processing worker for one claimed job and talks to it while
// it runs. The worker is the application's own executable run as
// `--processing-worker <configuration file>`; it renews the lease and
// publishes, returns or fails the job itself. The runner only writes the
// configuration and the log file, starts the process, forwards commands
// on its standard input and reports its exit status.
//
// Files of one run, in the job's meeting folder, never removed here (each
// claim has a new lease token, so runs never share them):
//   processing/worker-logs/<job id>-<lease token>.json  the configuration
//   processing/worker-logs/<job id>-<lease token>.log   the worker's
//       standard output and standard error, created empty at the start
//
// Threading: `start`, `send` and `stop` belong to one thread (the GUI
// thread of the application). A thread of the runner waits for the worker
// to exit; it hands the exit to `post`, which is expected to run it on the
// calling thread's loop (without `post` it runs on the waiting thread).
// There the runner forgets the worker and calls `onExit` with its status,
// but only when that worker is still the current one, so a late exit of an
// old worker never clears a newer run, and nothing runs after the runner
// is gone. Destroying the runner stops a running worker and waits for it
// to exit.
class ProcessingRunner : public ProcessingRunning {
public:
    using Post = std::function<void(std::function<void()>)>;

    // `executable` replaces the application's own executable (tests start
    // the real application from a test program).
    explicit ProcessingRunner(std::filesystem::path catalog, Post post = {},
                              std::optional<std::filesystem::path> executable = std::nullopt);
    ~ProcessingRunner() override;
    ProcessingRunner(const ProcessingRunner&) = delete;
    ProcessingRunner& operator=(const ProcessingRunner&) = delete;

    // Writes the configuration (tools from `preferences`), creates the log
    // and starts the worker. `onExit` receives its exit status: the exit
    // code, or the signal number when a signal ended it. Throws
    // `CatalogError` (invalid) "Processing worker is already active or
    // unclaimed" when a worker runs or the job holds no lease (nothing is
    // written then); file and launch errors pass through, leaving the files
    // made so far.
    void start(const ProcessingJob& job, const ProcessingPreferences& preferences,
               std::function<void(int status)> onExit) override;

    // Writes the command and a line feed to the worker's standard input
    // ("pause", "resume"). Nothing without a worker; a failed write closes
    // the input and is not reported.
    void send(const std::string& command) override;
    // Sends "stop" and closes the worker's standard input.
    void stop() override;

    bool isRunning() const;

    const std::filesystem::path& catalog() const { return catalog_; }

private:
    struct State;

    std::filesystem::path catalog_;
    Post post_;
    std::optional<std::filesystem::path> executable_;
    std::shared_ptr<State> state_;
};

} // namespace mirvak
