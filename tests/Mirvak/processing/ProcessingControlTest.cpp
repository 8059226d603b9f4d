/*
 * Runs real shell tools through a processing control and checks what reaches the log, how failures
 * are worded and how cancelling ends a child. Each test gets a new control and a log path in its
 * own temporary folder. A run blocks until the tool ends, so the cancel tests start it on another
 * thread and cancel from the test's thread. Failures arrive as CatalogError, a cancelled run as
 * ProcessingInterrupted.
 */
#include "Mirvak/processing/ProcessingControl.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace mirvak {
namespace {

using test::readFile;

namespace fs = std::filesystem;

class ProcessingControlTest : public testing::Test {
protected:
    test::TemporaryFolder folder;
    // Built from the folder, so it has to be declared after it.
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
        // The tool prints 3000 letters and END, 3003 characters in all. The last 2000 are 1997
        // letters plus END, so the message must drop the first 1003.
        control->run("/bin/sh", {"-c", "printf 'a%.0s' $(seq 3000); printf 'END'; exit 1"}, log);
        FAIL() << "succeeded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(), "sh exited 1: " + std::string(1997, 'a') + "END");
    }
}

TEST_F(ProcessingControlTest, LogThatIsNotTextGivesNoDiagnosticOutput) {
    try {
        // The two octal escapes are the bytes 0xFF and 0xFE, which never occur in UTF-8, so the
        // log cannot be quoted as text.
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
        // Clears what the previous case planted. For a link this removes the link and leaves its
        // target alone.
        fs::remove(log);
        c.plant();
        EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(log, [&] {
            try {
                // With sh -c, the first argument after the script becomes $0, so the marker file
                // appears only if the tool really ran.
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
    auto run = std::async(std::launch::async, [&] { control->run("/bin/sleep", {"30"}, log); });
    // Gives the child time to start. The wait below ends well before the 30 seconds of sleep, so a
    // ready future means the cancel ended it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    control->cancel();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_THROW(run.get(), ProcessingInterrupted);
    // A cancel is lasting: the same control refuses later runs too.
    EXPECT_THROW(control->run("/bin/true", {}, log), ProcessingInterrupted);
}

TEST_F(ProcessingControlTest, ChildThatIgnoresTheTerminateSignalIsKilled) {
    auto run = std::async(std::launch::async,
                          [&] { control->run("/bin/sh", {"-c", "trap '' TERM; while true; do sleep 0.1; done"}, log); });
    // The shell needs time to install its trap; before that the terminate signal would still end
    // it and the kill would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    control->cancel();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    EXPECT_THROW(run.get(), ProcessingInterrupted);
}

} // namespace
} // namespace mirvak
