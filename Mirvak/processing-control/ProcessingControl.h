#pragma once

#include "MirvakCore/platform/Error.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class ChildProcess;

// A run was cancelled: "Processing stopped; work remains queued".
class ProcessingInterrupted : public Error {
public:
    ProcessingInterrupted();
};

// The pause and cancel state of one processing run and of the child
// processes that do its heavy work. One control exists per processing
// worker (and one per live transcript of the capture worker).
//
// Children come in two kinds:
// - plain tools (no command input): pausing suspends them (SIGSTOP),
//   resuming continues them (SIGCONT), stopping continues them and sends
//   SIGTERM;
// - supervised helpers (command input, a pipe to their standard input):
//   the lines "pause", "resume" and "stop" are written to it; the helper
//   supervisor applies them to the real helper. A stop also closes the
//   input, so the supervisor sees its end.
// A child launched as not pausable, or one that has begun shutting down
// (its work is done), is left running by a pause.
//
// `waitWhilePaused` is the pause gate: it blocks while paused and throws
// `ProcessingInterrupted` once cancelled. `cancel` is for good: every
// running child is asked to stop and killed 2 seconds later when it is
// still registered and running; every later gate fails.
//
// Threading: all state is guarded by one mutex that the worker's input
// reader (pause, resume, cancel), a lease timer (cancel) and the job thread
// (gate, launch, run, finish) share; setPaused and cancel wake every
// waiter. The mutex is held while a child starts and while commands are
// written, never while waiting for a child to exit. The output of every
// child goes to its log through a copier thread of its own.
class ProcessingControl : public std::enable_shared_from_this<ProcessingControl> {
public:
    static std::shared_ptr<ProcessingControl> make();
    ~ProcessingControl();

    // The pause gate. Throws `ProcessingInterrupted` once cancelled (before
    // or after waiting).
    void waitWhilePaused();
    // Pauses (true) or resumes (false) the run and its pausable children;
    // asking for the current state does nothing and sends nothing.
    void setPaused(bool paused);
    bool isPaused() const;
    void cancel();
    bool isCancelled() const;
    // The cancel hook of a network request in progress: set under the
    // control's lock after passing the gate, cleared (empty) when the
    // request ends; `cancel` calls it with the lock held, so it must only
    // trigger the cancellation and must not call back into the control.
    void setCancelNetwork(std::function<void()> hook);

    // Runs one network request under the control: passes the gate (no
    // request starts while paused; a cancelled run fails with
    // `ProcessingInterrupted` and nothing is sent), then, within the same
    // hold of the lock, makes a cancel fire `operation`'s stop token, and
    // runs `operation` on the calling thread. Afterwards the hook is
    // cleared in every case.
    // - Success returns at once, even when a pause arrived meanwhile.
    // - A failure is held while the run is paused; a cancel (before or
    //   during that hold) turns it into `ProcessingInterrupted`, and so does
    //   a `CancellationError` of the operation. Any other failure passes
    //   unchanged.
    void runCancellable(const std::function<void(std::stop_token)>& operation);

    struct Launch {
        bool commandInput = false; // a supervised helper, steered by lines
        bool pausable = true;
        double shutdownGrace = 5;  // seconds a finished child may wind down
    };

    // One started child: the process and what `finish` releases.
    struct Child;

    // Starts `executable` with `arguments` (no shell) after passing the gate
    // (it waits while paused and fails when cancelled, within the same hold
    // of the lock as the start, so no child ever starts while paused).
    // `log` is created empty and receives the child's standard output and
    // standard error. Start failures pass through and leave nothing
    // registered.
    std::shared_ptr<Child> launch(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& log, const Launch& options);

    // Lets a child whose work is done run on while it winds down: it is
    // resumed and pauses leave it alone from now on.
    void beginShutdown(ChildProcess& child);

    // Stops (if still running: stop request, SIGKILL after 2 s), awaits and
    // unregisters a child, closes its input and its log. Does nothing the
    // second time.
    void finish(Child& child);
    // The process of a started child, for the caller's own watch of it.
    static std::shared_ptr<ChildProcess> process(const Child& child);

    // Runs one child from start to exit. `body` is what the caller does
    // while it runs (by default: wait for it to exit). Then:
    // 1. a failure of the body is passed on once the child is finished;
    // 2. the child gets `shutdownGrace` seconds (negative counts as 0) to
    //    exit after its work; one still running is killed and the run
    //    fails with "Helper did not shut down after completing its work";
    // 3. the pause gate: a paused run does not return, a cancelled one
    //    throws `ProcessingInterrupted` even though the child completed;
    // 4. a non-zero exit throws `CatalogError` (invalid) "<file name>
    //    exited <status>: <last 2000 characters of the log>" ("No
    //    diagnostic output" when the log is not UTF-8 text).
    using Body = std::function<void(ChildProcess&)>;
    void run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
             const std::filesystem::path& log, const Launch& options, const Body& body = {});
    // The plain form: pausable, no command input.
    void run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
             const std::filesystem::path& log, double shutdownGrace = 5);

    // One request to the local model server: `run` with a child that is
    // not pausable, watched while it runs: a server that is no longer
    // running fails with "Local summary server exited during inference;
    // inspect server.log"; `remaining` (seconds, owned by the caller and
    // updated in place) running out fails with "Local summary request timed
    // out". Time spent paused does not count against it.
    void runWatchingServer(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                           const std::filesystem::path& log, ChildProcess& server, double& remaining,
                           double shutdownGrace = 5);

    // The watch of one request to the local model server, a child or a
    // transfer, on the calling thread: until `step` reports the request
    // done, every 0.05 s at most: the pause gate; "Local summary server
    // exited during inference; inspect server.log" once `server` no longer
    // runs; the gate again; "Local summary request timed out" once
    // `remaining` is used up; then `step` with the smaller of `remaining`
    // and 0.05 s, and `remaining` lowered by the host uptime that passed
    // (so time spent paused does not count). `step` waits at most the
    // seconds given and returns whether the request is done.
    void watchServerRequest(ChildProcess& server, double& remaining, const std::function<bool(double)>& step);

    // Seconds between the stop request of a cancel and the kill.
    static constexpr double killDelay = 2.0;

private:
    struct Entry;

    ProcessingControl() = default;
    void passGate(std::unique_lock<std::mutex>& lock);
    void send(Entry& entry, const char* command);
    void requestStop(Entry& entry);
    void scheduleKill(const std::shared_ptr<ChildProcess>& child);

    mutable std::mutex mutex_;
    std::condition_variable condition_;
    bool paused_ = false;
    bool cancelled_ = false;
    std::map<const ChildProcess*, std::shared_ptr<Entry>> children_;
    std::function<void()> cancelNetwork_;
};

} // namespace mirvak
