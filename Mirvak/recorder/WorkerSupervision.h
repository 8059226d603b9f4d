#pragma once

#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/platform/ChildProcess.h"

#include <atomic>
#include <functional>
#include <memory>

namespace mirvak {

// Watches one capture worker from a thread of its own: reads the worker's
// standard output through a MessageDecoder and waits for the process to
// end, both in one poll over the output pipe and a pidfd of the process.
//
// Order: every message the worker wrote reaches `onMessage` before
// `onExit` is called. When the pidfd reports the end, the thread first
// drains what is left in the pipe (without blocking: a grandchild may still
// hold the pipe open), then reaps the process and reports its status. So a
// worker that writes "error" and exits at once is heard before its exit.
//
// Ownership: the thread holds a share of the ChildProcess until it has
// reaped it, so dropping every other reference never kills the worker
// (ChildProcess's destructor would): a quitting application leaves its
// worker to finish by itself. The thread is detached; the handlers are
// called on it and must hand their work over to where it belongs.
class WorkerSupervision {
public:
    using MessageHandler = std::function<void(WorkerMessage)>;
    using ExitHandler = std::function<void(ExitStatus)>;

    // Starts watching `process`, whose standard output must be a pipe.
    // Throws a CaptureStartError when no thread can be made to watch it;
    // the caller then still holds the process and must end it.
    static std::shared_ptr<WorkerSupervision> start(std::shared_ptr<ChildProcess> process, MessageHandler onMessage,
                                                    ExitHandler onExit);

    // True once the process has been reaped (before `onExit` returns).
    bool exited() const { return exited_.load(); }

private:
    WorkerSupervision() = default;
    void run(std::shared_ptr<ChildProcess> process, MessageHandler onMessage, ExitHandler onExit);

    std::atomic<bool> exited_{false};
};

} // namespace mirvak
