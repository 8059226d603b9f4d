/*
 * Runs one worker process at a time and tracks it through a state block shared with a waiting
 * thread. A start writes the worker's configuration and log files, launches the process, then
 * parks a thread on its exit. That thread turns the exit into a status and passes on a closure,
 * which clears the current worker and then reports. Commands travel the other way, through the
 * worker's standard input, whose closing the worker treats as a stop.
 */
#include "Mirvak/processing/ProcessingRunner.h"

#include "MirvakCore/processing/ProcessingFolders.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "MirvakCore/processing/ProcessingWorkerConfiguration.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace mirvak {

namespace fs = std::filesystem;

// Held by a shared pointer so that exit closures can keep a weak one: a closure that runs after
// the runner is gone finds nothing to lock and returns.
struct ProcessingRunner::State {
    std::mutex mutex;
    // The current worker; cleared on the posting thread once it exited.
    std::shared_ptr<ChildProcess> process;
    // Threads waiting for workers to exit: joined at the next start once
    // done, and all of them when the runner goes.
    struct Waiter {
        std::thread thread;
        // Set as the thread's last step, so a join after reading true does not wait for a worker
        // or for `mutex`.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Waiter> waiters;

    // Joins the waiters that have finished. Under `mutex`.
    void reapWaiters() {
        for (auto waiter = waiters.begin(); waiter != waiters.end();) {
            if (waiter->done->load()) {
                waiter->thread.join();
                waiter = waiters.erase(waiter);
            } else {
                ++waiter;
            }
        }
    }
};

ProcessingRunner::ProcessingRunner(fs::path catalog, Post post, std::optional<fs::path> executable)
    : catalog_(std::move(catalog)), post_(std::move(post)), executable_(std::move(executable)),
      state_(std::make_shared<State>()) {}

ProcessingRunner::~ProcessingRunner() {
    stop();
    std::vector<State::Waiter> waiters;
    {
        std::lock_guard lock(state_->mutex);
        // The threads are taken out under the lock but joined without it: an exit closure running
        // on a waiting thread needs the same mutex and would otherwise deadlock with the join.
        waiters.swap(state_->waiters);
    }
    for (State::Waiter& waiter : waiters) {
        waiter.thread.join();
    }
}

bool ProcessingRunner::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->process != nullptr;
}

void ProcessingRunner::start(const ProcessingJob& job, const ProcessingPreferences& preferences,
                             std::function<void(int status)> onExit) {
    {
        std::lock_guard lock(state_->mutex);
        // The lock is released again before the files are written, so only the one-thread rule for
        // callers keeps a second start from slipping in between this check and the assignment of
        // `process`.
        if (state_->process || !job.leaseToken) {
            throw CatalogError::invalid("Processing worker is already active or unclaimed");
        }
    }
    const fs::path folder = createProcessingFolder(job.request.directory, "worker-logs");
    const std::string name = job.id + "-" + *job.leaseToken;
    const fs::path configurationFile = folder / (name + ".json");
    const fs::path logFile = folder / (name + ".log");

    ProcessingWorkerConfiguration configuration;
    configuration.catalog = catalog_;
    configuration.jobID = job.id;
    configuration.leaseToken = *job.leaseToken;
    configuration.executables = ProcessingExecutables::from(preferences);
    // Written before the launch, because the worker reads this file first to learn its catalog,
    // job and lease token.
    Archive::encode(configuration, configurationFile);

    // Created empty at every start: an earlier file of the name is
    // replaced (a link in its place is refused when the worker's streams
    // are opened).
    {
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (log < 0) {
            throw PosixError(errno, logFile.string(), "open");
        }
        ::close(log);
    }

    ChildProcess::Options options;
    if (executable_) {
        options.executable = *executable_;
    } else if (auto own = ApplicationBundle::running().executable) {
        options.executable = *own;
    }
    options.arguments = {"--processing-worker", configurationFile.string()};
    options.standardInput = ChildProcess::Stream::pipe;
    options.standardErrorFile = logFile;
    options.standardOutputToErrorFile = true;
    // Launched before the state is touched: if this throws, no worker is recorded and a later
    // start is still possible.
    auto process = std::make_shared<ChildProcess>(std::move(options));

    std::lock_guard lock(state_->mutex);
    state_->reapWaiters();
    state_->process = process;
    std::weak_ptr<State> weak = state_;
    Post post = post_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread waiter([weak, process, post, done, onExit = std::move(onExit)] {
        const ExitStatus status = process->wait();
        // An exit code of 2 gives 2, a death by signal 9 gives 9, and -1 stands for neither being
        // known.
        const int code = status.code ? *status.code : status.signal.value_or(-1);
        auto finish = [weak, process, onExit, code] {
            const std::shared_ptr<State> state = weak.lock();
            if (!state) {
                return;
            }
            {
                std::lock_guard lock(state->mutex);
                // The closure owns its `process`, so the address cannot be reused by a newer
                // worker and comparing pointers is enough to tell runs apart.
                if (state->process != process) {
                    return;
                }
                state->process.reset();
            }
            // Called after the worker is cleared and the lock released, so the callback may itself
            // call `start` or `isRunning`.
            if (onExit) {
                onExit(code);
            }
        };
        if (post) {
            post(std::move(finish));
        } else {
            finish();
        }
        // Comes after `finish`: without `post`, a `start` made inside `onExit` runs on this very
        // thread, and an earlier flag would make it join itself.
        done->store(true);
    });
    state_->waiters.push_back({std::move(waiter), std::move(done)});
}

void ProcessingRunner::send(const std::string& command) {
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard lock(state_->mutex);
        // The copy keeps the process object alive while the write happens outside the lock, so a
        // slow write does not hold up an exit closure.
        process = state_->process;
    }
    if (!process) {
        return;
    }
    try {
        process->writeToStandardInput(command + "\n");
    } catch (const PosixError&) {
        process->closeStandardInput();
    }
}

// Does not wait: the worker stays current, and a new start is refused, until its exit closure has
// run.
void ProcessingRunner::stop() {
    send("stop");
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard lock(state_->mutex);
        process = state_->process;
    }
    if (process) {
        process->closeStandardInput();
    }
}

} // namespace mirvak
