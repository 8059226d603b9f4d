#include "Mirvak/processing/ProcessingHelperSupervisor.h"

#include "MirvakCore/platform/ChildProcess.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace mirvak {

namespace {

// The one helper and the stop state its three controllers share: the
// command reader, the SIGTERM thread and the delayed kill. The lock
// serialises every change of the helper's run state, so a late "pause"
// cannot suspend a helper that is being stopped.
class OwnedChild : public std::enable_shared_from_this<OwnedChild> {
public:
    explicit OwnedChild(std::unique_ptr<ChildProcess> child) : child_(std::move(child)) {}

    ChildProcess& child() { return *child_; }

    void stop() {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        if (!running()) {
            return;
        }
        child_->sendSignal(SIGCONT);
        child_->terminate();
        std::weak_ptr<OwnedChild> weak = weak_from_this();
        std::thread([weak] {
            std::this_thread::sleep_for(std::chrono::duration<double>(ProcessingHelperSupervisor::killDelay));
            if (auto self = weak.lock()) {
                self->killIfRunning();
            }
        }).detach();
    }

    void pauseOrResume(bool pause) {
        std::lock_guard lock(mutex_);
        if (!stopping_ && running()) {
            child_->sendSignal(pause ? SIGSTOP : SIGCONT);
        }
    }

    void readCommands() {
        while (const auto line = nextLine()) {
            if (*line == "pause") {
                pauseOrResume(true);
            } else if (*line == "resume") {
                pauseOrResume(false);
            } else {
                break;
            }
        }
        stop();
    }

private:
    void killIfRunning() {
        std::lock_guard lock(mutex_);
        if (running()) {
            child_->kill();
        }
    }

    bool running() { return !child_->tryWait().has_value(); }

    // The next line of standard input without its line end; absent at the
    // end of input or on a read error.
    std::optional<std::string> nextLine() {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                return line;
            }
            char bytes[512];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return std::nullopt;
            }
            buffer_.append(bytes, static_cast<std::size_t>(count));
        }
    }

    std::unique_ptr<ChildProcess> child_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::string buffer_;
};

} // namespace

int ProcessingHelperSupervisor::run(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
    // SIGTERM is taken by a thread of ours (below) rather than ending the
    // process; the helper starts with default signal handling regardless.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);

    std::shared_ptr<OwnedChild> owned;
    try {
        ChildProcess::Options options;
        // A path, never a name to look up on PATH.
        options.executable = executable.has_parent_path() ? executable : std::filesystem::path(".") / executable;
        options.arguments = arguments;
        options.standardInput = ChildProcess::Stream::null;
        options.standardOutput = ChildProcess::Stream::inherit;
        options.standardError = ChildProcess::Stream::inherit;
        owned = std::make_shared<OwnedChild>(std::make_unique<ChildProcess>(std::move(options)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Cannot start processing helper: %s\n", error.what());
        pthread_sigmask(SIG_UNBLOCK, &terminate, nullptr);
        return 1;
    }

    std::thread([owned, terminate] {
        int received = 0;
        while (sigwait(&terminate, &received) != 0) {
        }
        owned->stop();
    }).detach();
    std::thread([owned] { owned->readCommands(); }).detach();

    const ExitStatus status = owned->child().wait();
    if (status.code) {
        return *status.code;
    }
    return 128 + status.signal.value_or(0);
}

} // namespace mirvak
