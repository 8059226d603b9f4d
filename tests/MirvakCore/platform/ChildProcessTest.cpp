/*
 * Starts real programs through ChildProcess and checks what the parent sees of them: exit status,
 * pipes, environment, inherited descriptors and errors at start. Most tests build Options, often
 * with the shell helper, construct a child from them, read its output and then wait. Where timing
 * matters, the script prints a word once it is ready, and the test reads that word before it acts.
 * The detached child has no object to ask, so it is examined through /proc instead.
 */
#include "MirvakCore/platform/ChildProcess.h"

#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

using test::readFile;

// Options that run the script with sh -c. Further arguments may be appended by the caller; the
// first of them becomes $0 of the script.
ChildProcess::Options shell(std::string script) {
    ChildProcess::Options options;
    options.executable = "/bin/sh";
    options.arguments = {"-c", std::move(script)};
    return options;
}

TEST(ChildProcess, ReportsExitCodes) {
    for (int code : {0, 1, 3, 255}) {
        SCOPED_TRACE(code);
        ChildProcess child(shell("exit " + std::to_string(code)));
        const ExitStatus status = child.wait();
        // An ExitStatus carries either an exit code or a signal number; the other member stays
        // empty.
        EXPECT_EQ(status, (ExitStatus{code, std::nullopt}));
        EXPECT_EQ(status.succeeded(), code == 0);
        EXPECT_EQ(child.wait(), status); // a second wait answers the same
    }
}

TEST(ChildProcess, ReportsTheSignalThatEndedTheChild) {
    {
        // The shell sends the signal to itself, so the status holds SIGTERM and no exit code.
        ChildProcess child(shell("kill -TERM $$; sleep 5"));
        EXPECT_EQ(child.wait(), (ExitStatus{std::nullopt, SIGTERM}));
    }
    {
        // With exec, sleep takes over the shell's process, so the signal reaches sleep itself and
        // no grandchild is left running.
        ChildProcess child(shell("echo ready; exec sleep 30"));
        ASSERT_EQ(child.readLine(), "ready");
        child.terminate();
        EXPECT_EQ(child.wait(), (ExitStatus{std::nullopt, SIGTERM}));
    }
    {
        // A child that ignores SIGTERM still ends with kill().
        ChildProcess child(shell("trap '' TERM; echo ready; while :; do sleep 0.05; done"));
        // The script prints this after setting its trap. Without the read, SIGTERM could arrive
        // before the trap and end the child.
        ASSERT_EQ(child.readLine(), "ready");
        child.terminate();
        // tryWait answers at once, with no value while the child still runs.
        EXPECT_FALSE(child.tryWait());
        child.kill();
        const ExitStatus status = child.wait();
        EXPECT_EQ(status, (ExitStatus{std::nullopt, SIGKILL}));
        EXPECT_FALSE(status.succeeded());
        child.kill(); // reaped: nothing is signalled any more
        EXPECT_EQ(child.tryWait(), status);
    }
}

TEST(ChildProcess, WritingToAChildThatClosedItsInputIsABrokenPipe) {
    // The script closes its own standard input and only then reports it, so no reader of the pipe
    // is left when the test writes. The sleep keeps the child alive, which shows that the error
    // comes from the closed pipe and not from an exit.
    auto options = shell("exec 0<&-; echo closed; exec sleep 30");
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess child(std::move(options));
    ASSERT_EQ(child.readLine(), "closed");
    try {
        child.writeToStandardInput("pause\n");
        FAIL() << "no error";
    } catch (const PosixError& error) {
        // A write to a pipe without readers raises SIGPIPE, which would end this process by
        // default. The error can be caught here only because that signal is ignored.
        EXPECT_EQ(error.code(), EPIPE);
    }
    child.kill();
    child.wait();
}

TEST(ChildProcess, WritingToAnExitedChildIsABrokenPipe) {
    auto options = shell("exit 0");
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess child(std::move(options));
    // After the wait the child is gone, and with it the reading end of the pipe; writing sooner
    // could still succeed.
    child.wait();
    try {
        child.writeToStandardInput("stop\n");
        FAIL() << "no error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), EPIPE);
    }
    child.closeStandardInput();
    // Once the parent has closed its own end, writing still throws a PosixError instead of being
    // silently dropped.
    EXPECT_THROW(child.writeToStandardInput("x"), PosixError);
}

TEST(ChildProcess, ArgumentsArePassedLiterallyWithoutAShell) {
    test::TemporaryFolder folder;
    ChildProcess::Options options;
    options.executable = "printf";  // a bare name is found on PATH
    // printf repeats its format until the arguments run out, so each one comes back on a line of
    // its own. The backslash is doubled so that printf, not the C++ compiler, turns \n into a
    // newline.
    options.arguments = {"%s\\n", "$(touch made-by-substitution)", "`touch made-by-backticks`",
                         "; touch made-by-separator", "*", "two words", "$HOME", ""};
    options.workingDirectory = folder.path();
    ChildProcess child(std::move(options));
    std::vector<std::string> lines;
    // An empty line is an empty string and the end of output is no value, so the loop also
    // collects the last, empty argument.
    while (auto line = child.readLine()) {
        lines.push_back(*line);
    }
    EXPECT_TRUE(child.wait().succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"$(touch made-by-substitution)", "`touch made-by-backticks`",
                                               "; touch made-by-separator", "*", "two words", "$HOME", ""}));
    // Had a shell expanded the arguments, the touch commands would have left files in this working
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ChildProcess, RunsInTheGivenWorkingFolder) {
    test::TemporaryFolder folder;
    auto options = shell("pwd -P");
    options.workingDirectory = folder.path();
    ChildProcess child(std::move(options));
    // pwd -P prints the path with symbolic links resolved, so the expected path has to be made
    // canonical too.
    EXPECT_EQ(child.readLine(), std::filesystem::canonical(folder.path()).string());
    EXPECT_TRUE(child.wait().succeeded());
}

// Covers three environments: the inherited one, an explicit copy of the current one, and a map
// with a single entry. The probe variable proves that inheritance works at all, so the missing
// marker is not just the effect of an empty environment.
TEST(ChildProcess, NeverPassesTheTestMarkerOn) {
    test::ScopedEnvironment environment;
    environment.set("MIRVAK_RUNNING_TESTS", "1");
    environment.set("MIRVAK_CHILD_PROCESS_PROBE", "inherited");
    {
        ChildProcess::Options options;
        options.executable = "/usr/bin/env";
        ChildProcess child(std::move(options));
        const std::string output = child.readAll();
        child.wait();
        EXPECT_EQ(output.find("MIRVAK_RUNNING_TESTS"), std::string::npos);
        EXPECT_NE(output.find("MIRVAK_CHILD_PROCESS_PROBE=inherited\n"), std::string::npos);
    }
    {
        ChildProcess::Options options;
        options.executable = "/usr/bin/env";
        options.environment = ChildProcess::currentEnvironment();
        (*options.environment)["GIVEN"] = "yes";
        // The copy still contains the marker, so it is the start of the child that drops it, even
        // from an environment given explicitly.
        EXPECT_EQ(options.environment->count("MIRVAK_RUNNING_TESTS"), 1u);
        ChildProcess child(std::move(options));
        const std::string output = child.readAll();
        child.wait();
        EXPECT_EQ(output.find("MIRVAK_RUNNING_TESTS"), std::string::npos);
        EXPECT_NE(output.find("GIVEN=yes\n"), std::string::npos);
    }
    {
        ChildProcess::Options options;
        options.executable = "/usr/bin/env";
        // A given map replaces the inherited environment rather than adding to it, so env prints
        // exactly this one line.
        options.environment = std::map<std::string, std::string>{{"ONLY", "this"}};
        ChildProcess child(std::move(options));
        EXPECT_EQ(child.readAll(), "ONLY=this\n");
        child.wait();
    }
}

TEST(ChildProcess, ReadsStandardOutputLineByLine) {
    ChildProcess::Options options;
    options.executable = "/bin/cat";
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess child(std::move(options));
    child.writeToStandardInput("first\n");
    // cat's input is still open here, so readLine has to return as soon as a line is complete and
    // must not wait for the end of output.
    EXPECT_EQ(child.readLine(), "first");
    child.writeToStandardInput("second\n\nthird without end");
    // cat exits only at the end of its input. The last piece has no newline, so it can be told to
    // be complete only when the output ends; without this close the reads below would wait
    // forever.
    child.closeStandardInput();
    EXPECT_EQ(child.readLine(), "second");
    EXPECT_EQ(child.readLine(), "");
    EXPECT_EQ(child.readLine(), "third without end");
    EXPECT_EQ(child.readLine(), std::nullopt);
    EXPECT_TRUE(child.wait().succeeded());
}

TEST(ChildProcess, RefusesOverlongLines) {
    // The child writes 5000 characters before its newline. With a limit of 1000, readLine throws
    // instead of returning part of the line or growing without bound.
    ChildProcess child(shell("head -c 5000 /dev/zero | tr '\\0' x; echo"));
    EXPECT_THROW(child.readLine(1000), Error);
}

TEST(ChildProcess, AppendsStandardErrorToAFile) {
    test::TemporaryFolder folder;
    const auto log = folder.path() / "worker.log";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the first child starts.
    std::ofstream(log) << "earlier\n";
    for (const char* word : {"one", "two"}) {
        auto options = shell(std::string("echo ") + word + " >&2; echo out");
        options.standardErrorFile = log;
        ChildProcess child(std::move(options));
        // Standard error goes to the file while standard output stays on the pipe, so only "out"
        // is read here.
        EXPECT_EQ(child.readAll(), "out\n");
        EXPECT_TRUE(child.wait().succeeded());
    }
    EXPECT_EQ(readFile(log), "earlier\none\ntwo\n");

    // A symbolic link as the log file is refused at construction, even though its target is a
    // writable file. The unchanged contents show that nothing was written through the link.
    const auto link = folder.path() / "link.log";
    std::filesystem::create_symlink(log, link);
    auto options = shell("echo three >&2");
    options.standardErrorFile = link;
    EXPECT_THROW(ChildProcess child(std::move(options)), PosixError);
    EXPECT_EQ(readFile(log), "earlier\none\ntwo\n");
}

TEST(ChildProcess, SendsBothStreamsToTheFileInTheOrderWritten) {
    test::TemporaryFolder folder;
    const auto log = folder.path() / "worker.log";
    auto options = shell("echo first; echo second >&2; echo third");
    options.standardErrorFile = log;
    options.standardOutputToErrorFile = true;
    ChildProcess child(std::move(options));
    // With both streams sent to the file there is no output pipe for the parent to read, which -1
    // stands for.
    EXPECT_EQ(child.standardOutputDescriptor(), -1);
    EXPECT_TRUE(child.wait().succeeded());
    EXPECT_EQ(readFile(log), "first\nsecond\nthird\n");
}

// A failure to start is thrown by the constructor with the errno of the failed step, so it cannot
// be mistaken for a program that ran and exited with an error code.
TEST(ChildProcess, StartFailuresThrow) {
    test::TemporaryFolder folder;
    {
        ChildProcess::Options options;
        options.executable = folder.path() / "missing";
        try {
            ChildProcess child(std::move(options));
            FAIL() << "started";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.code(), ENOENT);
        }
    }
    {
        ChildProcess::Options options;
        options.executable = "mirvak-no-such-program";
        EXPECT_THROW(ChildProcess child(std::move(options)), PosixError);
    }
    {
        auto options = shell("true");
        options.workingDirectory = folder.path() / "missing";
        EXPECT_THROW(ChildProcess child(std::move(options)), PosixError);
    }
    {
        const auto script = folder.path() / "not-executable";
        // A newly created file has no execute permission, so the program is found but refused:
        // EACCES rather than ENOENT.
        std::ofstream(script) << "#!/bin/sh\n";
        ChildProcess::Options options;
        options.executable = script;
        try {
            ChildProcess child(std::move(options));
            FAIL() << "started";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.code(), EACCES);
        }
    }
}

TEST(ChildProcess, ChildStartsWithDefaultSignalsAndOnlyStandardDescriptors) {
    // This process ignores SIGPIPE for its own writes; the child must not.
    const int leaked = ::open("/dev/null", O_RDONLY); // no close-on-exec
    ASSERT_GE(leaked, 0);
    // dup2 never sets close-on-exec on the copy, so descriptor 200 would pass through an ordinary
    // exec. The high number keeps it apart from the low descriptors that the shell and ls open
    // themselves.
    ASSERT_EQ(::dup2(leaked, 200), 200);
    auto options = shell("grep -E '^(SigIgn|SigBlk):' /proc/self/status; ls /proc/self/fd");
    ChildProcess child(std::move(options));
    const std::string output = child.readAll();
    child.wait();
    ::close(leaked);
    ::close(200);
    const auto ignored = output.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << output;
    // "SigIgn:\t" is 8 characters long and 16 hexadecimal digits follow. Signal n is bit n - 1 of
    // the mask, so SIGPIPE, 13 on Linux, is bit 12 or 0x1000.
    const unsigned long long ignoredMask = std::stoull(output.substr(ignored + 8, 16), nullptr, 16);
    EXPECT_EQ(ignoredMask & (1ull << (SIGPIPE - 1)), 0u) << output;
    struct sigaction current {};
    // Passing no new action only reads the current one: starting the child must leave this process
    // still ignoring SIGPIPE.
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    EXPECT_NE(output.find("SigBlk:\t0000000000000000\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("\n200\n"), std::string::npos) << output;
}

TEST(ChildProcess, DestructionKillsAndReapsARunningChild) {
    pid_t pid = -1;
    {
        ChildProcess child(shell("exec sleep 30"));
        pid = child.pid();
        ASSERT_GT(pid, 0);
    }
    // Signal 0 delivers nothing and only checks that the process exists. A zombie would still be
    // found, so ESRCH proves that the destructor reaped the child as well as killing it.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// A detached child, looked at from here once it waits in its program's own
// sleep. Nothing waits on time except the bounded waits for that and for
// its reaping.
TEST(ChildProcess, ADetachedChildHasItsOwnSessionNullStreamsAndIsReaped) {
    test::TemporaryFolder folder;
    const int leaked = ::open("/dev/null", O_RDONLY); // no close-on-exec
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::dup2(leaked, 200), 200);
    // No redirection in the script: while it redirects, the shell keeps a
    // copy of a standard stream above them, which would read as a leak.
    auto options = shell("exec sleep 600");
    options.arguments.push_back("detached");
    options.standardOutput = ChildProcess::Stream::pipe; // ignored: a detached child has no pipes
    const pid_t pid = ChildProcess::startDetached(std::move(options));
    ::close(leaked);
    ::close(200);
    ASSERT_GT(pid, 0);
    const std::string proc = "/proc/" + std::to_string(pid);
    // Inspected once the program it runs has started sleeping. Its name alone
    // changes as soon as the shell execs it, while the dynamic loader has yet
    // to open (on descriptor 3) and close the libraries it needs.
    const auto sleeping = [&] {
        // The file begins with the number of the system call the process is blocked in. For a
        // process that is running it holds a word instead, and number then matches neither sleep
        // call.
        std::istringstream call(readFile(proc + "/syscall"));
        long number = -1;
        call >> number;
        return readFile(proc + "/comm") == "sleep\n" && (number == SYS_clock_nanosleep || number == SYS_nanosleep);
    };
    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sleeping() && std::chrono::steady_clock::now() < started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(sleeping()) << readFile(proc + "/comm") << readFile(proc + "/syscall");

    std::istringstream stat(readFile(proc + "/stat"));
    // The first six fields are pid, name, state, parent, process group and session, so index 5 is
    // the session. Splitting at spaces works because the name, "(sleep)", contains none. A session
    // leader's session id equals its own pid.
    std::vector<std::string> fields;
    for (std::string field; stat >> field && fields.size() < 6;) {
        fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[5], std::to_string(pid)) << "the session is its own";
    std::vector<std::string> descriptors;
    std::string targets;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
        descriptors.push_back(entry.path().filename().string());
        std::error_code unread;
        // The error_code overload does not throw, so a link that cannot be read just leaves its
        // target blank in the failure message.
        targets += descriptors.back() + " -> " + std::filesystem::read_symlink(entry.path(), unread).string() + "\n";
    }
    // Directory entries come in no particular order.
    std::sort(descriptors.begin(), descriptors.end());
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"})) << targets;
    for (const char* stream : {"/fd/0", "/fd/1", "/fd/2"}) {
        EXPECT_EQ(std::filesystem::read_symlink(proc + stream), "/dev/null") << stream;
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    // Reaped by its own waiter: no zombie stays behind. The bound is
    // generous; reaping normally follows the exit at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The signal check keeps succeeding while a zombie remains, so the loop ends early only once
    // the child has been reaped.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(::kill(pid, 0), -1) << "still there (a zombie?)";
    EXPECT_EQ(errno, ESRCH);

    // Detaching does not hide a failed start: the caller still gets the error of the exec.
    ChildProcess::Options missing;
    missing.executable = folder.path() / "missing";
    try {
        ChildProcess::startDetached(std::move(missing));
        FAIL() << "started";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(ChildProcess, RunCollectsBothOutputsWhileFeedingInput) {
    // More than any pipe holds in each direction at once.
    std::string input;
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i) {
        input += "line " + std::to_string(i) + "\n";
    }
    // tee copies its input to both outputs at once. If run wrote all the input before reading, tee
    // would block on a full output pipe, stop reading, and both processes would wait for each
    // other.
    const auto output = ChildProcess::run(shell("tee /dev/stderr"), input);
    EXPECT_TRUE(output.status.succeeded());
    EXPECT_EQ(output.standardOutput, input);
    EXPECT_EQ(output.standardError, input);

    // This script never reads its input, so the write may meet a closed pipe. run still has to
    // report the exit code and the collected output instead of throwing.
    const auto failed = ChildProcess::run(shell("echo problem >&2; exit 4"), "ignored input");
    EXPECT_EQ(failed.status.code, 4);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_EQ(failed.standardError, "problem\n");
}

} // namespace
} // namespace mirvak
