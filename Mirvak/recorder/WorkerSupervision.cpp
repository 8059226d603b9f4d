/*
 * Pumps a worker's output into decoded messages on a detached thread and ends with its exit
 * status. start() hands the process and handlers to run(), which polls, drains the pipe, reaps the
 * process, sets exited_ and calls onExit, in that order. The thread's lambda also holds a share of
 * the supervision object, so run() can still set exited_ after the caller dropped its pointer.
 * Where no pidfd can be opened, the end of the output takes the place of the exit signal.
 */
#include "Mirvak/recorder/WorkerSupervision.h"

#include "Mirvak/platform/CaptureStartError.h"
#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/platform/SystemLog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace mirvak {
namespace {

const SystemLog& supervisionLog() {
    // Never destroyed: threads that outlive main (a helper's watcher, a
    // worker's supervisor) may still log while the process exits.
    static const SystemLog* const log = new SystemLog("WorkerSupervision");
    return *log;
}

// The system call itself: the declaration in glibc 2.36's <sys/pidfd.h>
// lacks C linkage, so C++ callers cannot link against it.
int openPidDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// `end` stands for end of file and also for a read error other than an interruption or an empty
// pipe; after either one the pipe is not read again.
enum class ReadResult { data, wouldBlock, end };

// One read of the pipe into the decoder; every complete message goes to
// `onMessage` in line order.
ReadResult readOnce(int descriptor, MessageDecoder& decoder, const WorkerSupervision::MessageHandler& onMessage) {
    char buffer[65536];
    for (;;) {
        // Takes at most 65536 bytes per call, so during a long output the poll loop still gets to
        // look at the pidfd between reads.
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return ReadResult::wouldBlock;
        }
        if (count <= 0) {
            return ReadResult::end;
        }
        for (WorkerMessage& message : decoder.append(std::string_view(buffer, static_cast<std::size_t>(count)))) {
            onMessage(std::move(message));
        }
        return ReadResult::data;
    }
}

} // namespace

std::shared_ptr<WorkerSupervision> WorkerSupervision::start(std::shared_ptr<ChildProcess> process,
                                                            MessageHandler onMessage, ExitHandler onExit) {
    std::shared_ptr<WorkerSupervision> supervision(new WorkerSupervision());
    detachCaptureThread("the capture worker's supervision",
                        [supervision, process = std::move(process), onMessage = std::move(onMessage),
                         onExit = std::move(onExit)]() mutable {
                            supervision->run(std::move(process), std::move(onMessage), std::move(onExit));
                        });
    return supervision;
}

void WorkerSupervision::run(std::shared_ptr<ChildProcess> process, MessageHandler onMessage, ExitHandler onExit) {
    // One decoder serves both the poll loop and the final drain, so a message split across two
    // reads can still be completed.
    MessageDecoder decoder;
    const int output = process->standardOutputDescriptor();
    // Non-blocking, so that the drain after the exit stops at an empty pipe
    // even when a grandchild still holds its write end.
    if (output >= 0) {
        const int flags = ::fcntl(output, F_GETFL);
        if (flags >= 0) {
            ::fcntl(output, F_SETFL, flags | O_NONBLOCK);
        }
    }
    const int pidDescriptor = openPidDescriptor(process->pid());
    if (pidDescriptor < 0) {
        supervisionLog().error(std::string("pidfd_open failed: ") + std::strerror(errno)
                               + "; the exit is noticed when the output ends");
    }

    bool outputOpen = output >= 0;
    bool processEnded = false;
    // Goes on while there is something to wait for. With a pidfd, a worker that closes its output
    // early is still watched until it exits; without one, the end of the output ends the loop.
    while (!processEnded && (outputOpen || pidDescriptor >= 0)) {
        pollfd sources[2];
        nfds_t count = 0;
        // An index of -1 marks a source left out of this round. Once the output has ended, the
        // pidfd moves to slot 0 and count is 1.
        int outputIndex = -1;
        int pidIndex = -1;
        if (outputOpen) {
            outputIndex = static_cast<int>(count);
            sources[count++] = pollfd{output, POLLIN, 0};
        }
        if (pidDescriptor >= 0) {
            pidIndex = static_cast<int>(count);
            sources[count++] = pollfd{pidDescriptor, POLLIN, 0};
        }
        const int ready = ::poll(sources, count, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            supervisionLog().error(std::string("poll failed: ") + std::strerror(errno));
            break;
        }
        // Tests for any event, not just POLLIN: when the last writer closes an empty pipe, poll
        // can report POLLHUP alone, and the read that follows finds the end.
        if (outputIndex >= 0 && sources[outputIndex].revents != 0) {
            if (readOnce(output, decoder, onMessage) == ReadResult::end) {
                outputOpen = false;
            }
        }
        if (pidIndex >= 0 && sources[pidIndex].revents != 0) {
            processEnded = true;
        }
    }
    // With 100 bytes left, the first read returns data and the second returns end, or wouldBlock
    // if another process still holds the write end. Both stop the drain.
    while (outputOpen && readOnce(output, decoder, onMessage) == ReadResult::data) {
    }
    if (pidDescriptor >= 0) {
        ::close(pidDescriptor);
    }
    // Without a pidfd the worker may have closed its output and still be running, so this is where
    // the thread waits for the real exit.
    const ExitStatus status = process->wait();
    // Set before the handler runs, so an onExit that asks exited() already gets true.
    exited_.store(true);
    onExit(status);
}

} // namespace mirvak
