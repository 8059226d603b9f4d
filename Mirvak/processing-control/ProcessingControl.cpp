/*
 * Runs helper processes and network operations that another thread can pause or cancel. A run
 * passes the pause gate, starts its child with output copied to a log, registers it in children_,
 * waits for its work or its exit, then shuts it down and reports the exit status. The paused and
 * cancelled flags, the network hook and the registered children share mutex_, and condition_ wakes
 * threads held at the gate. Pausing and cancelling reach a registered child by text commands on
 * its input or by signals. A cancelled gate throws ProcessingInterrupted.
 */
#include "Mirvak/processing-control/ProcessingControl.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

namespace mirvak {

namespace {

constexpr auto exitPoll = std::chrono::milliseconds(10);
// Seconds that finish leaves a child between the request to stop and the kill.
constexpr double stopWait = 2.0;

// Copies the child's standard output into the log until the child closes
// it, or, once the child has exited, until nothing more arrives (a
// grandchild that keeps the pipe open must not hold the run).
void copyOutput(int from, int to, const std::filesystem::path& log, const std::atomic<bool>& exited) {
    char buffer[16384];
    for (;;) {
        // revents needs no look: a hang-up also makes poll return, and the read then yields 0 and
        // ends the loop.
        pollfd entry{from, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 100);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // The exit flag counts only after 100 ms without output, so text still in the pipe when
        // the child ends reaches the log first.
        if (ready == 0) {
            if (exited.load()) {
                return;
            }
            continue;
        }
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        try {
            writeAllToDescriptor(to, std::string_view(buffer, static_cast<std::size_t>(count)), log.string(),
                                 "Write the log");
        } catch (const PosixError&) {
            // A full disk loses log text, never the run.
        }
    }
}

std::string logTail(const std::filesystem::path& log) {
    std::string text;
    try {
        const std::optional<FileDescriptor> file =
            openRegularFile(AT_FDCWD, log, O_RDONLY, log.string(), "Read the log");
        if (!file) {
            return "No diagnostic output";
        }
        text = readAllFromDescriptor(file->get(), log.string(), "Read the log");
    } catch (const PosixError&) {
        return "No diagnostic output";
    }
    // Character boundaries are sought only in valid UTF-8; a log with a broken sequence gives the
    // fallback text.
    if (!text::isValidUtf8(text)) {
        return "No diagnostic output";
    }
    // The boundaries hold one entry more than there are characters. With 2500 characters, 2000 are
    // kept and the text starts at boundaries[500]; with 300, the index is 0 and the whole log is
    // returned. Cutting at a boundary keeps a character from being split.
    const auto boundaries = characterBoundaries(text);
    const std::size_t characters = boundaries.size() - 1;
    const std::size_t keep = std::min<std::size_t>(2000, characters);
    return text.substr(boundaries[characters - keep]);
}

bool isRunning(ChildProcess& child) {
    return !child.tryWait().has_value();
}

// Waits while the child runs, polling, for at most `seconds`; true when it
// has exited.
bool waitForExit(ChildProcess& child, double seconds) {
    // A negative time counts as zero. The child is checked before the deadline, so one that has
    // already exited gives true even with no time left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
    while (isRunning(child)) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(exitPoll);
    }
    return true;
}

} // namespace

ProcessingInterrupted::ProcessingInterrupted() : Error("Processing stopped; work remains queued") {}

// What pausing and cancelling need to know about a registered child. With commandInput it is told
// "pause", "resume" and "stop" as lines on its standard input; otherwise it gets signals. Once
// registered, an entry is read and changed with mutex_ held. After shuttingDown is set, a new
// pause leaves the child alone, so that it can reach its exit.
struct ProcessingControl::Entry {
    std::shared_ptr<ChildProcess> process;
    bool commandInput = false;
    bool inputOpen = false;
    bool pausable = true;
    bool shuttingDown = false;
};

// The run's own side of a child, kept by the calling thread until finish. The copier uses the bare
// descriptors of the pipe and the log, so it must be joined before either is closed; the
// destructor does so before the members go, also when a run is left by an exception.
struct ProcessingControl::Child {
    std::shared_ptr<ChildProcess> process;
    std::filesystem::path executable;
    std::filesystem::path logPath;
    FileDescriptor log;
    std::thread copier;
    // Shared with the copier thread, which holds its own reference.
    std::shared_ptr<std::atomic<bool>> exited = std::make_shared<std::atomic<bool>>(false);
    bool finished = false;

    ~Child() { stopCopying(); }

    void stopCopying() {
        exited->store(true);
        if (copier.joinable()) {
            copier.join();
        }
    }
};

// Ownership by a shared_ptr is required: scheduleKill takes weak_from_this, which would otherwise
// be empty, and its kill would never happen.
std::shared_ptr<ProcessingControl> ProcessingControl::make() {
    return std::shared_ptr<ProcessingControl>(new ProcessingControl());
}

ProcessingControl::~ProcessingControl() = default;

// Called with the lock held and returns with it held, so the state just checked still stands for
// the caller's next steps; only the wait releases it. Cancellation is tested first and therefore
// also ends a pause.
void ProcessingControl::passGate(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (cancelled_) {
            throw ProcessingInterrupted();
        }
        if (!paused_) {
            return;
        }
        condition_.wait(lock);
    }
}

void ProcessingControl::waitWhilePaused() {
    std::unique_lock lock(mutex_);
    passGate(lock);
}

bool ProcessingControl::isPaused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool ProcessingControl::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void ProcessingControl::setCancelNetwork(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    cancelNetwork_ = std::move(hook);
}

// Runs the operation without the lock, with a stop token that cancel can trigger through the hook.
// Success returns at once, even if a pause or cancel came meanwhile. A failure is held back while
// paused: after resuming, the original exception goes on to the caller, but after a cancel
// ProcessingInterrupted replaces it.
void ProcessingControl::runCancellable(const std::function<void(std::stop_token)>& operation) {
    std::stop_source stop;
    {
        std::unique_lock lock(mutex_);
        passGate(lock);
        // Called by `cancel` with the lock held: it only asks the transfer
        // to stop.
        cancelNetwork_ = [stop]() mutable { stop.request_stop(); };
    }
    std::exception_ptr failure;
    try {
        operation(stop.get_token());
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    if (!failure) {
        cancelNetwork_ = nullptr;
        return;
    }
    while (paused_ && !cancelled_) {
        condition_.wait(lock);
    }
    cancelNetwork_ = nullptr;
    if (cancelled_) {
        throw ProcessingInterrupted();
    }
    // Unlocked first, so that the caller handles the exception without holding the mutex.
    lock.unlock();
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        throw ProcessingInterrupted();
    }
}

// Needs mutex_ held, as it changes inputOpen. Without an open command input it does nothing.
void ProcessingControl::send(Entry& entry, const char* command) {
    if (!entry.commandInput || !entry.inputOpen) {
        return;
    }
    try {
        entry.process->writeToStandardInput(std::string(command) + "\n");
    } catch (const std::exception&) {
        // The helper can no longer be told anything; closing its input lets
        // the supervisor see the end and stop it.
        entry.process->closeStandardInput();
        entry.inputOpen = false;
    }
}

void ProcessingControl::requestStop(Entry& entry) {
    if (entry.commandInput) {
        send(entry, "stop");
        // A failed send has already closed the input and cleared the flag. Otherwise it is closed
        // here, so the helper sees the end of its input after the "stop" line.
        if (entry.inputOpen) {
            entry.process->closeStandardInput();
            entry.inputOpen = false;
        }
        return;
    }
    // A child halted by SIGSTOP must continue before it can handle the request to terminate.
    entry.process->sendSignal(SIGCONT);
    entry.process->terminate();
}

void ProcessingControl::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    // Repeating the current state sends nothing, so a helper gets one command for each change.
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    for (auto& [key, entry] : children_) {
        if (entry->shuttingDown || !entry->pausable || !isRunning(*entry->process)) {
            continue;
        }
        if (entry->commandInput) {
            send(*entry, paused ? "pause" : "resume");
        } else {
            entry->process->sendSignal(paused ? SIGSTOP : SIGCONT);
        }
    }
    // Threads at the gate check again: after a resume they go on, after a pause they sleep again.
    condition_.notify_all();
}

// Kills a child that is still running killDelay seconds after it was asked to stop. The detached
// thread holds weak references while it sleeps, so it prolongs neither object's life. It then
// looks the child up under the lock: one that finish has already removed from children_ is left
// alone.
void ProcessingControl::scheduleKill(const std::shared_ptr<ChildProcess>& child) {
    std::weak_ptr<ProcessingControl> weakControl = weak_from_this();
    std::weak_ptr<ChildProcess> weakChild = child;
    std::thread([weakControl, weakChild] {
        std::this_thread::sleep_for(std::chrono::duration<double>(killDelay));
        auto control = weakControl.lock();
        auto child = weakChild.lock();
        if (!control || !child) {
            return;
        }
        std::lock_guard lock(control->mutex_);
        const auto found = control->children_.find(child.get());
        if (found != control->children_.end() && found->second->process == child && isRunning(*child)) {
            child->kill();
        }
    }).detach();
}

// Sets the flag before anything else under the same lock, so a launch either registered its child
// earlier and is reached by the loop, or fails at the gate. Children that are not pausable or
// already shutting down are stopped too.
void ProcessingControl::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (cancelNetwork_) {
        cancelNetwork_();
    }
    for (auto& [key, entry] : children_) {
        if (isRunning(*entry->process)) {
            requestStop(*entry);
            scheduleKill(entry->process);
        }
    }
    condition_.notify_all();
}

std::shared_ptr<ProcessingControl::Child> ProcessingControl::launch(const std::filesystem::path& executable,
                                                                    const std::vector<std::string>& arguments,
                                                                    const std::filesystem::path& log,
                                                                    const Launch& options) {
    waitWhilePaused();
    // The lock is held from this second gate until the child is registered. A pause or cancel
    // therefore cannot fall between the check and the entry in children_, where it would miss the
    // new process.
    std::unique_lock lock(mutex_);
    passGate(lock);

    auto child = std::make_shared<Child>();
    child->executable = executable;
    child->logPath = log;
    // The log lives in the library: a link in its place is not followed,
    // and a FIFO does not stall the start.
    std::optional<FileDescriptor> opened =
        openRegularFile(AT_FDCWD, log, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, log.string(), "Cannot create log", 0644);
    if (!opened) {
        throw CatalogError::invalid("A saved artifact has an unexpected file type or symbolic link.");
    }
    // Standard error goes to the same file as the copied output; with O_APPEND the copier's writes
    // go to the file's current end instead of over that text.
    child->log = std::move(*opened);
    ChildProcess::Options process;
    process.executable = executable;
    process.arguments = arguments;
    process.standardInput = options.commandInput ? ChildProcess::Stream::pipe : ChildProcess::Stream::null;
    process.standardOutput = ChildProcess::Stream::pipe;
    process.standardErrorFile = log;
    child->process = std::make_shared<ChildProcess>(std::move(process));

    auto entry = std::make_shared<Entry>();
    entry->process = child->process;
    entry->commandInput = options.commandInput;
    entry->inputOpen = options.commandInput;
    entry->pausable = options.pausable;
    children_[child->process.get()] = entry;
    lock.unlock();

    child->copier = std::thread([from = child->process->standardOutputDescriptor(), to = child->log.get(), log,
                                 exited = child->exited] { copyOutput(from, to, log, *exited); });
    return child;
}

// Marks the child as leaving and wakes it if it was paused, since a halted process could never
// exit by itself. From here setPaused skips it, while cancel still reaches it.
void ProcessingControl::beginShutdown(ChildProcess& child) {
    std::lock_guard lock(mutex_);
    const auto found = children_.find(&child);
    if (found == children_.end()) {
        return;
    }
    Entry& entry = *found->second;
    entry.shuttingDown = true;
    if (isRunning(child)) {
        if (entry.commandInput) {
            send(entry, "resume");
        } else {
            child.sendSignal(SIGCONT);
        }
    }
}

std::shared_ptr<ChildProcess> ProcessingControl::process(const Child& child) {
    return child.process;
}

// Ends the child whatever its state and releases what the run holds; a second call returns at
// once. It asks the child to stop, waits up to stopWait, then kills it. The waiting is done
// without mutex_, so pause and cancel are not blocked meanwhile.
void ProcessingControl::finish(Child& child) {
    if (child.finished) {
        return;
    }
    child.finished = true;
    beginShutdown(*child.process);
    if (isRunning(*child.process)) {
        {
            std::lock_guard lock(mutex_);
            if (const auto found = children_.find(child.process.get()); found != children_.end()) {
                requestStop(*found->second);
            }
        }
        if (!waitForExit(*child.process, stopWait)) {
            child.process->kill();
        }
    }
    child.process->wait();
    {
        std::lock_guard lock(mutex_);
        if (const auto found = children_.find(child.process.get()); found != children_.end()) {
            if (found->second->inputOpen) {
                child.process->closeStandardInput();
            }
            // Removed only after the process has ended, so that cancel can reach it until then.
            children_.erase(found);
        }
    }
    // The copier is joined before the log closes, as it writes to that descriptor. The log is then
    // complete for logTail.
    child.stopCopying();
    child.log.reset();
}

void ProcessingControl::run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                            const std::filesystem::path& log, double shutdownGrace) {
    Launch options;
    options.shutdownGrace = shutdownGrace;
    run(executable, arguments, log, options);
}

// The body, when given, decides when the work is done, and the child then has shutdownGrace
// seconds to exit by itself. Without a body the run waits for the exit. If the body throws, the
// child is ended before the exception goes on.
void ProcessingControl::run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                            const std::filesystem::path& log, const Launch& options, const Body& body) {
    const auto child = launch(executable, arguments, log, options);
    try {
        if (body) {
            body(*child->process);
        } else {
            child->process->wait();
        }
    } catch (...) {
        finish(*child);
        throw;
    }

    beginShutdown(*child->process);
    if (!waitForExit(*child->process, options.shutdownGrace)) {
        finish(*child);
        throw CatalogError::invalid("Helper did not shut down after completing its work");
    }
    finish(*child);

    // A cancel makes the child exit with a failure of its own; passing the gate first reports that
    // as ProcessingInterrupted instead of a helper error. A run that ended during a pause returns
    // after the resume.
    waitWhilePaused();
    const ExitStatus status = child->process->wait();
    if (status.succeeded()) {
        return;
    }
    // The exit code if there is one, else the signal's number: a helper ended by SIGKILL is
    // reported as "exited 9".
    const int number = status.code ? *status.code : status.signal.value_or(1);
    throw CatalogError::invalid(executable.filename().string() + " exited " + std::to_string(number) + ": " +
                                logTail(log));
}

void ProcessingControl::runWatchingServer(const std::filesystem::path& executable,
                                          const std::vector<std::string>& arguments,
                                          const std::filesystem::path& log, ChildProcess& server, double& remaining,
                                          double shutdownGrace) {
    Launch options;
    // The request helper itself is not halted by a pause; the watching loop waits at the gate
    // instead.
    options.pausable = false;
    options.shutdownGrace = shutdownGrace;
    run(executable, arguments, log, options, [&](ChildProcess& request) {
        // A request that has already finished counts as done, even with no time remaining or the
        // server gone.
        if (!isRunning(request)) {
            return;
        }
        watchServerRequest(server, remaining, [&](double seconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            return !isRunning(request);
        });
    });
}

// Repeats short steps until one reports the request done, checking pause, cancel, server and time
// budget between them. The budget belongs to the caller and is reduced in place, so what one
// request uses is gone for the next if the same variable is passed.
void ProcessingControl::watchServerRequest(ChildProcess& server, double& remaining,
                                           const std::function<bool(double)>& step) {
    for (;;) {
        waitWhilePaused();
        if (!isRunning(server)) {
            throw CatalogError::invalid("Local summary server exited during inference; inspect server.log");
        }
        waitWhilePaused();
        if (remaining <= 0) {
            throw CatalogError::invalid("Local summary request timed out");
        }
        // The clock starts after the gate, so time spent waiting there is not charged. With 0.12 s
        // remaining, the steps are asked for 0.05, 0.05 and at most 0.02 s; the measured time is
        // deducted, so a step that oversleeps costs more.
        const double before = hostUptime();
        const bool done = step(std::min(remaining, 0.05));
        remaining -= hostUptime() - before;
        // Tested before the budget is looked at again, so a request that finishes in its last step
        // succeeds.
        if (done) {
            return;
        }
    }
}

} // namespace mirvak
