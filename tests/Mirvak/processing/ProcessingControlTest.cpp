#include "Mirvak/processing/ProcessingControl.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace mirvak {
namespace {

using test::readFile;

namespace fs = std::filesystem;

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

TEST_F(ProcessingControlTest, CancelEndsARunningChild) {
    auto run = std::async(std::launch::async, [&] { control->run("/bin/sleep", {"30"}, log); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    control->cancel();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_THROW(run.get(), ProcessingInterrupted);
    EXPECT_THROW(control->run("/bin/true", {}, log), ProcessingInterrupted);
}

TEST_F(ProcessingControlTest, ChildThatIgnoresTheTerminateSignalIsKilled) {
    auto run = std::async(std::launch::async,
                          [&] { control->run("/bin/sh", {"-c", "trap '' TERM; while true; do sleep 0.1; done"}, log); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    control->cancel();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    EXPECT_THROW(run.get(), ProcessingInterrupted);
}

} // namespace
} // namespace mirvak
