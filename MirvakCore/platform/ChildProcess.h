#pragma once

#include "MirvakCore/platform/FileDescriptor.h"

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// How a child process ended: `code` when it exited, `signal` when a signal
// ended it. Exactly one of the two is set.
struct ExitStatus {
    std::optional<int> code;
    std::optional<int> signal;

    bool succeeded() const { return code == 0; }
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// A child process started with posix_spawn from an argument vector, never
// through a shell, so no argument is ever interpreted. Every descriptor of
// ours is closed in the child except the three standard streams. The
// environment variable MIRVAK_RUNNING_TESTS is never passed on, whether the
// environment is inherited or given.
//
// Starting the first child makes this process ignore SIGPIPE (once, for the
// whole process), so that writing to a child that has gone away fails with
// EPIPE instead of killing us; children start with default signal handling
// and an empty signal mask.
//
// Reading standard output, writing standard input and waiting may happen
// on different threads; each of them on one thread at a time. `terminate()`
// and `kill()` may be called from any thread and never signal a process
// that has already been reaped.
class ChildProcess {
public:
    enum class Stream {
        pipe,    // a pipe to this process
        inherit, // the parent's own stream
        null,    // /dev/null
    };

    struct Options {
        // The program: a path, or a bare name looked up on this process's PATH.
        std::filesystem::path executable;
        // The arguments after argv[0] (which is `executable` as given).
        std::vector<std::string> arguments;
        std::optional<std::filesystem::path> workingDirectory;
        // The child's environment; absent inherits this process's.
        std::optional<std::map<std::string, std::string>> environment;
        Stream standardInput = Stream::null;
        Stream standardOutput = Stream::pipe;
        Stream standardError = Stream::inherit;
        // When set, standard error is appended to this file (created 0644 if
        // missing; a symbolic link is refused) and `standardError` is ignored.
        std::optional<std::filesystem::path> standardErrorFile;
        // With `standardErrorFile`: standard output goes to that file too
        // (one open description, so the two streams interleave as written)
        // and `standardOutput` is ignored.
        bool standardOutputToErrorFile = false;
        // Starts the child in a process group of its own. Signals meant for
        // ours as a whole (a terminal's Ctrl+C or hang-up, the kernel's
        // SIGHUP to a group left without its parent while a member is
        // stopped) then no longer reach it, and its end stays ours to
        // decide: for a child that must be asked to finish what it writes.
        bool ownProcessGroup = false;
    };

    // Starts the child; throws PosixError when it cannot be started (missing
    // or non-executable program, missing working folder, unopenable log).
    explicit ChildProcess(Options options);
    // A child still running is killed (SIGKILL) and reaped: no child outlives
    // its owner unnoticed and none is left a zombie.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all of `bytes` to the child's standard input, blocking until the
    // child has taken them. Throws PosixError with EPIPE when the child has
    // closed its input (or exited), and with EBADF when the input is not a
    // pipe or was closed.
    void writeToStandardInput(std::string_view bytes);
    void closeStandardInput();

    // The next line of standard output without its line feed; a last line
    // without one is returned too. Absent at the end of output. Throws
    // mirvak::Error when a line grows beyond `maximumLength` bytes.
    std::optional<std::string> readLine(std::size_t maximumLength = std::numeric_limits<std::size_t>::max());
    // Everything left on standard output up to its end.
    std::string readAll();
    // Everything on standard error up to its end (when it is a pipe).
    std::string readAllStandardError();

    // Descriptors of our ends of the pipes (-1 when not a pipe or closed), for
    // callers that wait on several sources with poll. Don't mix reading them
    // directly with readLine().
    int standardOutputDescriptor() const { return stdout_.get(); }
    int standardErrorDescriptor() const { return stderr_.get(); }

    // Waits for the child to end and reaps it; later calls return the same.
    ExitStatus wait();
    // The exit status when the child has ended, without blocking.
    std::optional<ExitStatus> tryWait();
    // SIGTERM: asks the child to finish.
    void terminate();
    // SIGKILL.
    void kill();
    // Any signal; ignored once the child has been reaped.
    void sendSignal(int signal);

    // Starts a child that outlives its starter and belongs to nobody: in a
    // session of its own (a hang-up of ours does not reach it), its standard
    // streams on /dev/null, our other descriptors closed, killed by no
    // handle, and reaped by a thread of its own when it ends while we still
    // run. The stream options are ignored. Returns its process id; throws
    // PosixError as the constructor does.
    static pid_t startDetached(Options options);

    // This process's environment, as a starting point for a changed one.
    static std::map<std::string, std::string> currentEnvironment();

    struct Output {
        ExitStatus status;
        std::string standardOutput;
        std::string standardError;
    };
    // Runs a child to its end with `input` on its standard input and both
    // output streams collected (whatever the Options say about streams). A
    // child that exits without reading all its input is not an error here.
    static Output run(Options options, std::string_view input = {});

private:
    std::optional<ExitStatus> reap(bool block);

    std::filesystem::path executable_;
    pid_t pid_ = -1;
    FileDescriptor stdin_;
    FileDescriptor stdout_;
    FileDescriptor stderr_;
    std::string outputBuffer_;
    bool outputEnded_ = false;

    std::mutex reapLock_;
    std::optional<ExitStatus> status_;
};

} // namespace mirvak
