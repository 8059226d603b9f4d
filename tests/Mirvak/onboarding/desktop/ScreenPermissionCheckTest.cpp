/*
 * Runs the permission check against child programs whose end is known beforehand and compares the
 * answer drawn from it. The children are mostly shell scripts written into a temporary folder:
 * status 0 has to read as granted, 1 as denied, and another status, a signal, a timeout or a
 * program that can't be started as unknown. The last test starts the real application and so needs
 * a display it can reach.
 */
#include "Mirvak/onboarding/ScreenPermissionCheck.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A stand-in for the application: a script that answers as told.
fs::path script(const test::TemporaryFolder& folder, const std::string& body) {
    const fs::path file = folder.path() / "Mirvak";
    // The stream is a temporary, so the file is closed when this statement ends; Linux refuses to
    // execute a file that is still open for writing.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

struct AnswerCase {
    const char* name;
    const char* body;
    ScreenPermissionAnswer answer;
};

class ScreenPermissionCheckAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(ScreenPermissionCheckAnswers, TheChildsEndIsTheAnswer) {
    test::TemporaryFolder folder;
    // The script also checks that it was asked the right question.
    const std::string body = std::string("[ \"$1\" = --check-screen-permission ] || exit 9\n") + GetParam().body;
    // Asked with another argument the script ends with 9, which is neither 0 nor 1, so the granted
    // and denied rows also pin down the argument.
    EXPECT_EQ(checkScreenPermissionInChild(script(folder, body)), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ScreenPermissionCheckAnswers,
    testing::Values(AnswerCase{"granted", "exit 0", ScreenPermissionAnswer::granted},
                    AnswerCase{"denied", "exit 1", ScreenPermissionAnswer::denied},
                    AnswerCase{"otherStatus", "exit 3", ScreenPermissionAnswer::unknown},
                    AnswerCase{"killedBySignal", "kill -9 $$", ScreenPermissionAnswer::unknown}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(ScreenPermissionCheck, AChildThatNeverAnswersIsKilledAndReaped) {
    test::TemporaryFolder folder;
    const auto started = std::chrono::steady_clock::now();
    // `exec` replaces the shell with sleep, so the process that gets killed is the sleeper itself
    // and no grandchild outlives it.
    EXPECT_EQ(checkScreenPermissionInChild(script(folder, "exec sleep 60"), std::chrono::milliseconds(300)),
              ScreenPermissionAnswer::unknown);
    // Half of the sleep's 60 seconds: passing shows that the child was cut short, with ample slack
    // over the 300 ms limit on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // Nothing of ours is left running or unreaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means that this process has no children at all. A child still running would have
    // given 0, an unreaped one its pid.
    EXPECT_EQ(errno, ECHILD);
}

TEST(ScreenPermissionCheck, AMissingProgramIsUnknown) {
    EXPECT_EQ(checkScreenPermissionInChild("/nonexistent/Mirvak"), ScreenPermissionAnswer::unknown);
}

TEST(ScreenPermissionCheck, TheApplicationOnTheTestDisplayGrantsIt) {
    EXPECT_EQ(checkScreenPermissionInChild(MIRVAK_EXECUTABLE, std::chrono::seconds(30)),
              ScreenPermissionAnswer::granted);
}

} // namespace
} // namespace mirvak
