#include "Mirvak/processing-control/ProcessingControl.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace mirvak {
namespace {

using test::readFile;

namespace fs = std::filesystem;

// One line from a descriptor opened without blocking, waiting for it up to
// `limit`; what arrived so far when the time is up or the writer closed.
std::string readLineWithin(int descriptor, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    for (;;) {
        char byte = 0;
        const ssize_t count = ::read(descriptor, &byte, 1);
        if (count == 1) {
            if (byte == '\n') {
                return line;
            }
            line.push_back(byte);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return line;
        }
        // No writer yet (or a writer that has not written): poll wakes on
        // data; a FIFO that never had a writer reports no hang-up.
        struct pollfd wait {descriptor, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) == 1 && (wait.revents & POLLHUP) && !(wait.revents & POLLIN)) {
            return line;
        }
    }
}

class ProcessingControlTest : public testing::Test {
protected:
    test::TemporaryFolder folder;
    fs::path log = folder.path() / "runtime.log";
    std::shared_ptr<ProcessingControl> control = ProcessingControl::make();
};

TEST_F(ProcessingControlTest, BothOutputStreamsGoToAFreshLog) {
    std::ofstream(log) << "old text\n";
    control->run("/bin/sh", {"-c", "echo out; echo err >&2"}, log);
    const std::string text = readFile(log);
    EXPECT_THAT(text, testing::HasSubstr("out\n"));
    EXPECT_THAT(text, testing::HasSubstr("err\n"));
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("old text")));
}

TEST_F(ProcessingControlTest, FailureNamesTheToolAndTheLogsLastTwoThousandCharacters) {
    try {
        control->run("/bin/sh", {"-c", "printf 'a%.0s' $(seq 3000); printf 'END'; exit 1"}, log);
        FAIL() << "succeeded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "sh exited 1: " + std::string(1997, 'a') + "END");
    }
}

TEST_F(ProcessingControlTest, LogThatIsNotTextGivesNoDiagnosticOutput) {
    try {
        control->run("/bin/sh", {"-c", "printf '\\377\\376'; exit 2"}, log);
        FAIL() << "succeeded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "sh exited 2: No diagnostic output");
    }
}

// The log lives in the library: a link in its place is not followed and a
// FIFO does not stall the run (opening one for writing used to wait for a
// reader for ever). Both are refused before the tool starts.
TEST_F(ProcessingControlTest, ALogThatIsNotARegularFileIsRefusedAtOnce) {
    const fs::path elsewhere = folder.path() / "elsewhere.log";
    std::ofstream(elsewhere) << "kept\n";
    const fs::path started = folder.path() / "started";
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"symbolic link", [&] { fs::create_symlink(elsewhere, log); }},
        {"FIFO", [&] { test::makeNamedPipe(log); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        c.plant();
        EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(log, [&] {
            try {
                control->run("/bin/sh", {"-c", "touch \"$0\"", started.string()}, log);
                ADD_FAILURE() << "the run succeeded";
            } catch (const CatalogError& error) {
                EXPECT_EQ(error.message(), "A saved artifact has an unexpected file type or symbolic link.");
            }
        }));
        EXPECT_FALSE(fs::exists(started));
        EXPECT_EQ(readFile(elsewhere), "kept\n");
    }
}

TEST_F(ProcessingControlTest, CancelEndsARunningChild) {
    const struct {
        const char* name;
        std::string script; // says "ready" into $1 once it cannot miss the signals any more
    } children[] = {
        {"child that ends on the terminate signal", "echo ready > \"$1\"; exec sleep 30"},
        {"child that ignores the terminate signal", "trap '' TERM; echo ready > \"$1\"; while :; do sleep 0.1; done"},
    };
    for (const auto& child : children) {
        SCOPED_TRACE(child.name);
        auto runs = ProcessingControl::make();
        const fs::path ready = folder.path() / "ready";
        fs::remove(ready);
        test::makeNamedPipe(ready);
        // Opened before the child runs, so that the child's open for
        // writing finds a reader and never blocks.
        FileDescriptor marker(::open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(marker);
        auto run = std::async(std::launch::async,
                              [&] { runs->run("/bin/sh", {"-c", child.script, "sh", ready.string()}, log); });
        const std::string said = readLineWithin(marker.get(), std::chrono::seconds(10));
        runs->cancel(); // also when the marker failed, so that the run ends
        EXPECT_EQ(said, "ready");
        ASSERT_EQ(run.wait_for(std::chrono::seconds(15)), std::future_status::ready);
        EXPECT_THROW(run.get(), ProcessingInterrupted);
        EXPECT_THROW(runs->run("/bin/true", {}, log), ProcessingInterrupted);
    }
}

} // namespace
} // namespace mirvak
