/*
 * Starts programs with posix_spawn, connects their standard streams and collects their exit
 * status. The constructor queues file actions that the child carries out in order before exec,
 * keeps our pipe ends in the members and closes the child's ends once the spawn is done. Waiting
 * and signalling share one lock and one stored status, so a pid is signalled only while it is
 * still unreaped. `run` drives all three pipes from a single poll loop, while `startDetached`
 * creates no object and leaves the reaping to a thread.
 */
#include "MirvakCore/platform/ChildProcess.h"

#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace mirvak {
namespace {

constexpr std::string_view hiddenVariable = "MIRVAK_RUNNING_TESTS";

// The signal disposition belongs to the whole process. Setting it once means that a handler
// installed later is not overwritten by the next child.
void ignoreBrokenPipeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Our ends of the pipes must not land on 0, 1 or 2 (possible when this
// process runs with a standard stream closed): dup2 onto the same number
// would leave the close-on-exec flag set and the child without the stream.
FileDescriptor aboveStandardStreams(FileDescriptor fd) {
    if (fd.get() > STDERR_FILENO) {
        return fd;
    }
    // F_DUPFD_CLOEXEC picks the lowest free number from 3 upwards. The old descriptor is closed
    // when the parameter `fd` goes out of scope, so just one copy remains.
    FileDescriptor moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!moved) {
        throw PosixError(errno, {}, "fcntl");
    }
    return moved;
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw PosixError(errno, {}, "pipe2");
    }
    // Both ends get an owner before either is moved, so a failing fcntl below still closes the two
    // of them.
    Pipe result{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
    result.read = aboveStandardStreams(std::move(result.read));
    result.write = aboveStandardStreams(std::move(result.write));
    return result;
}

// Owns the list of steps the child performs before exec. The posix_spawn functions return their
// error number instead of setting errno, which is why `check` takes the returned value.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() {
        if (int error = ::posix_spawn_file_actions_init(&actions)) {
            throw PosixError(error, {}, "posix_spawn_file_actions_init");
        }
    }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions); }
    void check(int error, const std::string& what) {
        if (error != 0) {
            throw PosixError(error, {}, what);
        }
    }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() {
        if (int error = ::posix_spawnattr_init(&attributes)) {
            throw PosixError(error, {}, "posix_spawnattr_init");
        }
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes); }
};

// Builds the NAME=value strings for the child, from the given map or from this process's own
// environment, leaving out the hidden variable in both cases. An empty map gives an empty
// environment; only an absent one inherits.
std::vector<std::string> environmentEntries(const std::optional<std::map<std::string, std::string>>& given) {
    std::vector<std::string> entries;
    if (given) {
        for (const auto& [name, value] : *given) {
            if (name != hiddenVariable) {
                entries.push_back(name + "=" + value);
            }
        }
        return entries;
    }
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        const auto equals = text.find('=');
        // Compares the whole name, so a longer name that merely begins with the hidden one is
        // kept. For an entry without an equals sign, `equals` is npos and the entire text counts
        // as the name.
        if (text.substr(0, equals) != hiddenVariable) {
            entries.emplace_back(text);
        }
    }
    return entries;
}

// Builds the null-terminated pointer array that exec expects. The pointers lead into `strings`,
// which must therefore stay alive and unchanged until the spawn call has returned.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& string : strings) {
        result.push_back(string.data());
    }
    result.push_back(nullptr);
    return result;
}

// Splits a raw wait status into its two cases: a child that exits with 3 gives code 3, and one
// ended by SIGKILL gives signal 9 and no code. The waits here don't ask for stopped children, so
// those are not reported.
ExitStatus decode(int status) {
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Reads what is available from `fd` into `into`; false at end of file.
bool readSome(int fd, std::string& into) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        // Happens only on a non-blocking descriptor. Nothing was appended, but the stream has not
        // ended either, so the caller must not take this for end of file.
        if (errno == EAGAIN) {
            return true;
        }
        throw PosixError(errno, {}, "read from child process");
    }
}

// Starts `executable` with the arguments and environment of `options` and
// the prepared file actions; a child of a new session when `newSession`,
// else of a process group of its own when the options ask for one.
// Children start with an empty signal mask and default handlers (ignored
// signals would otherwise stay ignored across exec; SIGPIPE is ignored
// here). Throws PosixError when the start fails.
pid_t spawn(const std::filesystem::path& executable, ChildProcess::Options& options, FileActions& files,
            bool newSession) {
    SpawnAttributes attributes;
    sigset_t signals;
    ::sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes.attributes, &signals);
    ::sigfillset(&signals);
    ::posix_spawnattr_setsigdefault(&attributes.attributes, &signals);
    // An attribute takes effect only when its flag is set, so each value stored above needs its
    // flag here.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // The two are alternatives: a session leader already leads a process group of its own, and
    // setpgid on it would fail with EPERM.
    if (newSession) {
        flags |= POSIX_SPAWN_SETSID;
    } else if (options.ownProcessGroup) {
        ::posix_spawnattr_setpgroup(&attributes.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    ::posix_spawnattr_setflags(&attributes.attributes, flags);

    std::vector<std::string> argumentStrings;
    argumentStrings.push_back(executable.string());
    // The arguments are moved out, so `options.arguments` holds nothing useful after this call.
    for (auto& argument : options.arguments) {
        argumentStrings.push_back(std::move(argument));
    }
    std::vector<std::string> environmentStrings = environmentEntries(options.environment);
    std::vector<char*> argv = pointers(argumentStrings);
    std::vector<char*> envp = pointers(environmentStrings);

    // "tool" is searched for on PATH, while "./tool" and "/usr/bin/tool" are used as they stand.
    const bool searchPath = executable.string().find('/') == std::string::npos;
    pid_t pid = -1;
    const int error = searchPath ? ::posix_spawnp(&pid, executable.c_str(), &files.actions, &attributes.attributes,
                                                  argv.data(), envp.data())
                                 : ::posix_spawn(&pid, executable.c_str(), &files.actions, &attributes.attributes,
                                                 argv.data(), envp.data());
    // The error number comes from the return value, not errno. ENOENT can mean a missing program
    // or a missing working folder, so the message names both when a folder was given.
    if (error != 0) {
        std::string where = executable.string();
        if (options.workingDirectory) {
            where += " in " + options.workingDirectory->string();
        }
        throw PosixError(error, where, "posix_spawn");
    }
    return pid;
}

} // namespace

// If anything here throws, the destructor does not run, but the members already built still close
// their descriptors. No child exists at that point, because the spawn is the last step.
ChildProcess::ChildProcess(Options options) : executable_(std::move(options.executable)) {
    ignoreBrokenPipeSignal();
    if (executable_.empty()) {
        throw PosixError(ENOENT, {}, "posix_spawn");
    }

    // The child's ends are closed here on every path out of the
    // constructor; ours belong to the members, which close them when the
    // constructor fails.
    std::vector<FileDescriptor> childEnds;
    FileActions files;

    // Prepares one standard stream of the child. The queued action stores only a descriptor
    // number, so the child's end has to stay open in `childEnds` until the spawn. For `null` and
    // `inherit`, `ours` stays empty.
    auto connect = [&](Stream stream, int target, FileDescriptor& ours) {
        switch (stream) {
        case Stream::pipe: {
            Pipe pipe = makePipe();
            // Standard input runs towards the child, so the child gets the read end and we keep
            // the write end; for the two outputs it is the other way round.
            const bool childReads = target == STDIN_FILENO;
            ours = std::move(childReads ? pipe.write : pipe.read);
            childEnds.push_back(std::move(childReads ? pipe.read : pipe.write));
            files.check(::posix_spawn_file_actions_adddup2(&files.actions, childEnds.back().get(), target),
                        "posix_spawn dup2");
            break;
        }
        case Stream::null:
            files.check(::posix_spawn_file_actions_addopen(&files.actions, target, "/dev/null",
                                                           target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0),
                        "posix_spawn open /dev/null");
            break;
        case Stream::inherit:
            break;
        }
    };
    connect(options.standardInput, STDIN_FILENO, stdin_);
    // With both options set, standard output is joined to the log further down. Connecting it here
    // as well would create a pipe that nothing writes to.
    if (!(options.standardErrorFile && options.standardOutputToErrorFile)) {
        connect(options.standardOutput, STDOUT_FILENO, stdout_);
    }
    if (options.standardErrorFile) {
        // Opened in this process, so a relative path is resolved against our working folder, not
        // the child's. O_APPEND puts each write at the current end of the file, and O_NONBLOCK
        // makes opening a FIFO without a reader fail instead of hanging.
        FileDescriptor log(::open(options.standardErrorFile->c_str(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
        if (!log) {
            throw PosixError(errno, options.standardErrorFile->string(), "open");
        }
        childEnds.push_back(aboveStandardStreams(std::move(log)));
        files.check(::posix_spawn_file_actions_adddup2(&files.actions, childEnds.back().get(), STDERR_FILENO),
                    "posix_spawn dup2");
        if (options.standardOutputToErrorFile) {
            files.check(::posix_spawn_file_actions_adddup2(&files.actions, childEnds.back().get(), STDOUT_FILENO),
                        "posix_spawn dup2");
        }
    } else {
        connect(options.standardError, STDERR_FILENO, stderr_);
    }
    // Descriptors other libraries opened without close-on-exec must not leak
    // into the child either.
    files.check(::posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1),
                "posix_spawn closefrom");
    // Runs before exec, so a relative program path containing a slash is looked up from the new
    // working folder.
    if (options.workingDirectory) {
        files.check(::posix_spawn_file_actions_addchdir_np(&files.actions, options.workingDirectory->c_str()),
                    "posix_spawn chdir");
    }

    // On return `childEnds` closes our copies of the child's ends. Were the write end of an output
    // pipe kept open here, reading that pipe would never reach its end.
    pid_ = spawn(executable_, options, files, false);
}

pid_t ChildProcess::startDetached(Options options) {
    if (options.executable.empty()) {
        throw PosixError(ENOENT, {}, "posix_spawn");
    }
    FileActions files;
    for (const int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        files.check(::posix_spawn_file_actions_addopen(&files.actions, target, "/dev/null",
                                                       target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0),
                    "posix_spawn open /dev/null");
    }
    files.check(::posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1),
                "posix_spawn closefrom");
    if (options.workingDirectory) {
        files.check(::posix_spawn_file_actions_addchdir_np(&files.actions, options.workingDirectory->c_str()),
                    "posix_spawn chdir");
    }
    // Passing true for `newSession` makes the spawn ignore `ownProcessGroup`. The program name is
    // still in `options`, since only the arguments are moved out.
    const pid_t pid = spawn(options.executable, options, files, true);
    // Nobody owns it, so nobody else reaps it: a thread of its own waits for
    // its end, so that it never lingers as a zombie while this process runs
    // on. Once this process has ended, init adopts it instead.
    std::thread([pid] {
        // The status is collected just to release the process entry and is then dropped. An
        // interrupted wait is retried; any other error ends the thread.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

ChildProcess::~ChildProcess() {
    // Closed first, so that a child waiting on its input sees its end.
    stdin_.reset();
    stdout_.reset();
    stderr_.reset();
    try {
        // The child may end between the check and the kill. That does no harm, because it stays an
        // unreaped zombie and its pid cannot be reused before `wait` collects it.
        if (pid_ > 0 && !tryWait()) {
            kill();
            wait();
        }
    } catch (const PosixError&) {
        // Already reaped elsewhere: nothing is left to clean up.
    }
}

void ChildProcess::writeToStandardInput(std::string_view bytes) {
    if (!stdin_) {
        throw PosixError(EBADF, executable_.string(), "write to standard input");
    }
    writeAllToDescriptor(stdin_.get(), bytes, executable_.string(), "write to standard input");
}

void ChildProcess::closeStandardInput() {
    stdin_.reset();
}

// Serves lines from `outputBuffer_`, which keeps bytes read past a line feed for the next call,
// and reads more only when no complete line is there. A carriage return before the line feed stays
// in the line.
std::optional<std::string> ChildProcess::readLine(std::size_t maximumLength) {
    std::size_t searched = 0;
    for (;;) {
        const auto newline = outputBuffer_.find('\n', searched);
        if (newline != std::string::npos) {
            // The limit excludes the line feed: with a maximum of 5, "abcde" passes and "abcdef"
            // throws. The buffer is left as it was, so a second call with the same limit throws
            // again.
            if (newline > maximumLength) {
                throw Error("The child process wrote a line longer than " + std::to_string(maximumLength) +
                            " bytes.");
            }
            std::string line = outputBuffer_.substr(0, newline);
            outputBuffer_.erase(0, newline + 1);
            return line;
        }
        // These bytes hold no line feed, so the next search starts after them instead of scanning
        // a long line again after each read.
        searched = outputBuffer_.size();
        if (searched > maximumLength) {
            throw Error("The child process wrote a line longer than " + std::to_string(maximumLength) + " bytes.");
        }
        if (outputEnded_ || !stdout_) {
            if (outputBuffer_.empty()) {
                return std::nullopt;
            }
            // Emptying the buffer makes the next call report the end of output.
            return std::exchange(outputBuffer_, {});
        }
        if (!readSome(stdout_.get(), outputBuffer_)) {
            outputEnded_ = true;
        }
    }
}

// Includes what `readLine` had buffered but not returned, so the two can be used one after the
// other without losing bytes.
std::string ChildProcess::readAll() {
    if (stdout_) {
        while (!outputEnded_ && readSome(stdout_.get(), outputBuffer_)) {
        }
        outputEnded_ = true;
    }
    return std::exchange(outputBuffer_, {});
}

// Drains this one pipe only. A child blocked on a full standard output pipe would keep this call
// waiting; `run` avoids that by reading both.
std::string ChildProcess::readAllStandardError() {
    std::string result;
    if (stderr_) {
        while (readSome(stderr_.get(), result)) {
        }
    }
    return result;
}

// Common path of `wait` and `tryWait`. The first successful waitpid stores the status, and later
// calls return the stored one.
std::optional<ExitStatus> ChildProcess::reap(bool block) {
    if (block) {
        // Wait without reaping, so that the pid stays ours (a zombie) until
        // the lock is held: a concurrent kill() can never hit a recycled pid.
        siginfo_t info {};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
    }
    std::lock_guard lock(reapLock_);
    // After an earlier reap the waitid above fails with ECHILD and falls through to here, where
    // the known status answers the call.
    if (status_) {
        return status_;
    }
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    // With WNOHANG a result of 0 means that the child is still running: neither branch applies and
    // the empty `status_` is returned.
    if (result == pid_) {
        status_ = decode(status);
    } else if (result < 0) {
        // ECHILD: someone else reaped it (a SIGCHLD handler set to SIG_IGN);
        // the status is lost, which we must not report as success.
        throw PosixError(errno, executable_.string(), "waitpid");
    }
    return status_;
}

ExitStatus ChildProcess::wait() {
    // The dereference holds because a blocking `reap` either has a status or throws.
    return *reap(true);
}

std::optional<ExitStatus> ChildProcess::tryWait() {
    return reap(false);
}

void ChildProcess::terminate() {
    sendSignal(SIGTERM);
}

void ChildProcess::kill() {
    sendSignal(SIGKILL);
}

void ChildProcess::sendSignal(int signal) {
    // `reap` collects the child and sets `status_` under this same lock, so an empty status means
    // the pid has not been released by us. The check for a positive pid matters, as kill with -1
    // would reach every process we may signal.
    std::lock_guard lock(reapLock_);
    if (!status_ && pid_ > 0) {
        ::kill(pid_, signal);
    }
}

std::map<std::string, std::string> ChildProcess::currentEnvironment() {
    std::map<std::string, std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        const auto equals = text.find('=');
        // Splits at the first equals sign, so "A=b=c" gives A the value "b=c". Entries without one
        // are skipped, and of a repeated name the first entry wins.
        if (equals == std::string_view::npos) {
            continue;
        }
        result.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return result;
}

ChildProcess::Output ChildProcess::run(Options options, std::string_view input) {
    options.standardInput = Stream::pipe;
    options.standardOutput = Stream::pipe;
    options.standardErrorFile.reset();
    options.standardError = Stream::pipe;
    // Should anything below throw, the destructor of `child` kills and reaps it.
    ChildProcess child(std::move(options));

    // Closing at once lets a child that reads its input see the end. Otherwise the pipe is made
    // non-blocking, because poll promises only some room and a blocking write of a large input
    // would stall until all of it was taken.
    if (input.empty()) {
        child.closeStandardInput();
    } else {
        ::fcntl(child.stdin_.get(), F_SETFL, ::fcntl(child.stdin_.get(), F_GETFL) | O_NONBLOCK);
    }
    ::fcntl(child.stdout_.get(), F_SETFL, ::fcntl(child.stdout_.get(), F_GETFL) | O_NONBLOCK);
    ::fcntl(child.stderr_.get(), F_SETFL, ::fcntl(child.stderr_.get(), F_GETFL) | O_NONBLOCK);

    Output output;
    // Feed input and drain both outputs together, so that a child blocked on
    // a full output pipe can never deadlock with us blocked on its input.
    while (child.stdout_ || child.stderr_ || child.stdin_) {
        std::array<pollfd, 3> fds {};
        nfds_t count = 0;
        // A closed stream has descriptor -1 and is left out, so positions in `fds` vary from round
        // to round and the loop below matches entries by descriptor.
        auto watch = [&](int fd, short events) {
            if (fd >= 0) {
                fds[count++] = pollfd{fd, events, 0};
            }
        };
        watch(child.stdin_.get(), POLLOUT);
        watch(child.stdout_.get(), POLLIN);
        watch(child.stderr_.get(), POLLIN);
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, child.executable_.string(), "poll");
        }
        for (nfds_t index = 0; index < count; ++index) {
            const pollfd& entry = fds[index];
            // A hang-up or error is reported here even though it was not requested; the read or
            // write that follows then finds the end or the error.
            if (entry.revents == 0) {
                continue;
            }
            if (entry.fd == child.stdin_.get()) {
                const ssize_t written = ::write(child.stdin_.get(), input.data(), input.size());
                if (written >= 0) {
                    // A write may take only part: if 65,536 of 200,000 bytes fit, the remaining
                    // 134,464 wait for a later round.
                    input.remove_prefix(static_cast<std::size_t>(written));
                } else if (errno != EINTR && errno != EAGAIN) {
                    input = {}; // EPIPE: the child did not want the rest
                }
                if (input.empty()) {
                    child.closeStandardInput();
                }
            } else if (entry.fd == child.stdout_.get()) {
                if (!readSome(child.stdout_.get(), output.standardOutput)) {
                    child.stdout_.reset();
                }
            } else if (entry.fd == child.stderr_.get()) {
                if (!readSome(child.stderr_.get(), output.standardError)) {
                    child.stderr_.reset();
                }
            }
        }
    }
    // Reached only after both outputs have ended, so their text is complete. A child that closes
    // its outputs early and runs on is still waited for here.
    output.status = child.wait();
    return output;
}

} // namespace mirvak
