/*
 * Runs tools as child processes, copies their output to a log and turns the exit status into a
 * return or an error. `run` starts and registers a child under the same mutex under which `cancel`
 * sets its flag and signals the registered children, so a child is either not started or is seen
 * by the cancel. Copying and waiting happen outside that mutex, as otherwise `cancel` would block
 * until the child ended. Delayed kills run on detached threads that hold only weak references.
 */
#include "Mirvak/processing/ProcessingControl.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Text.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

namespace mirvak {

namespace {

// Copies the child's standard output into the log until the child closes it.
// A failed write (a full disk) loses log text, never the run.
void copyOutput(int from, int to, const std::filesystem::path& log) {
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that the write end of the pipe is closed; a read error other than an
        // interruption ends the copy as well.
        if (count <= 0) {
            return;
        }
        // Reading goes on after a failed write, because a pipe that nobody empties fills up and
        // blocks the child.
        try {
            writeAllToDescriptor(to, std::string_view(buffer, static_cast<std::size_t>(count)), log.string(),
                                 "Write the log");
        } catch (const PosixError&) {
        }
    }
}

// Used while an error text is being built, so a log that cannot be opened or read gives the fixed
// text and its PosixError does not replace the child's failure.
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
    if (!text::isValidUtf8(text)) {
        return "No diagnostic output";
    }
    // The offsets include the end of the text, hence one more entry than characters. With 2,500
    // characters the tail starts at boundaries[500]; with 300 it starts at boundaries[0]. Cutting
    // at these offsets never splits a UTF-8 sequence.
    const auto boundaries = characterBoundaries(text);
    const std::size_t characters = boundaries.size() - 1;
    const std::size_t keep = std::min<std::size_t>(2000, characters);
    return text.substr(boundaries[characters - keep]);
}

} // namespace

ProcessingInterrupted::ProcessingInterrupted() : Error("Processing stopped; work remains queued") {}

std::shared_ptr<ProcessingControl> ProcessingControl::make() {
    return std::shared_ptr<ProcessingControl>(new ProcessingControl());
}

// Returns at once unless the flag is set. Nothing clears the flag, so after a cancel every later
// call throws too.
void ProcessingControl::waitWhilePaused() {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        throw ProcessingInterrupted();
    }
}

bool ProcessingControl::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void ProcessingControl::requestStop(ChildProcess& child) {
    // Continued first because a stopped process does not act on SIGTERM until it runs again.
    child.sendSignal(SIGCONT);
    child.terminate();
}

void ProcessingControl::scheduleKill(const std::shared_ptr<ChildProcess>& child) {
    // Weak references keep the two-second sleep from extending the life of the control or the
    // child; if either is gone, there is nothing left to kill.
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
        // `run` removes a child once it has been waited for, so a child that ended in time is
        // skipped here.
        if (control->children_.count(child) != 0 && !child->tryWait()) {
            child->kill();
        }
    }).detach();
}

void ProcessingControl::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    for (const auto& child : children_) {
        if (!child->tryWait()) {
            requestStop(*child);
            scheduleKill(child);
        }
    }
}

void ProcessingControl::run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                            const std::filesystem::path& log, double shutdownGrace) {
    waitWhilePaused();
    std::shared_ptr<ChildProcess> child;
    FileDescriptor logFile;
    {
        // The flag is tested again because a cancel may arrive between the check above and this
        // lock.
        std::lock_guard lock(mutex_);
        if (cancelled_) {
            throw ProcessingInterrupted();
        }
        // The child gets the same file for its standard error. Append mode makes the copied output
        // land at the current end, where a plain offset would overwrite error text.
        std::optional<FileDescriptor> opened =
            openRegularFile(AT_FDCWD, log, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, log.string(), "Cannot create log", 0644);
        if (!opened) {
            throw CatalogError::invalid("A saved artifact has an unexpected file type or symbolic link.");
        }
        logFile = std::move(*opened);
        ChildProcess::Options options;
        options.executable = executable;
        options.arguments = arguments;
        options.standardInput = ChildProcess::Stream::null;
        options.standardOutput = ChildProcess::Stream::pipe;
        options.standardErrorFile = log;
        child = std::make_shared<ChildProcess>(std::move(options));
        children_.insert(child);
    }

    // The plain body: the child's work ends when it exits.
    copyOutput(child->standardOutputDescriptor(), logFile.get(), log);
    // A child may close its output and keep working, so the end of the copy is not yet the end of
    // the child.
    ExitStatus status = child->wait();

    // Shutdown check: the child has exited after the plain body, so the
    // grace is only spent when it somehow still runs.
    const auto graceEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, shutdownGrace));
    bool lingering = !child->tryWait().has_value();
    while (lingering && std::chrono::steady_clock::now() < graceEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lingering = !child->tryWait().has_value();
    }
    if (lingering) {
        child->kill();
        child->wait();
    }
    {
        std::lock_guard lock(mutex_);
        children_.erase(child);
    }
    logFile.reset();
    if (lingering) {
        throw CatalogError::invalid("Helper did not shut down after completing its work");
    }

    // Comes before the exit status is judged: a child ended by a cancel then reports the
    // interruption and not its signal as a failure.
    waitWhilePaused();
    if (status.succeeded()) {
        return;
    }
    // Prefers the exit code, then the signal number, then 1. A child that exits with 3 reads
    // "exited 3", and one ended by SIGKILL reads "exited 9".
    const int number = status.code ? *status.code : status.signal.value_or(1);
    throw CatalogError::invalid(executable.filename().string() + " exited " + std::to_string(number) + ": " +
                                logTail(log));
}

} // namespace mirvak
