// A recording asked for while the running application can make no more
// threads (its address space limited to what it already holds, as a
// process limit or exhausted memory leave it): the start answers what
// failed, never a missing permission, and the application keeps running,
// answers again once the limit is lifted and ends normally.
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/FakeMeetingWindow.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

class CaptureStartFailureTest : public test::DesktopApplicationFixture {
protected:
    // The process's address space now, in bytes.
    static rlim_t addressSpace(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmSize:", 0) == 0) {
                return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
            }
        }
        return 0;
    }

    // Limits the process's address space (the soft limit, which an
    // unprivileged process may raise again up to the hard one): a thread's
    // stack (8 MiB) no longer fits, small allocations still do.
    static bool limitAddressSpace(pid_t pid, rlim_t bytes) {
        rlimit limit{};
        if (::prlimit(pid, RLIMIT_AS, nullptr, &limit) != 0) {
            return false;
        }
        limit.rlim_cur = bytes;
        return ::prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
    }
    static bool liftAddressSpaceLimit(pid_t pid) {
        rlimit limit{};
        if (::prlimit(pid, RLIMIT_AS, nullptr, &limit) != 0) {
            return false;
        }
        limit.rlim_cur = limit.rlim_max;
        return ::prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
    }
};

TEST_F(CaptureStartFailureTest, AStartThatCannotMakeItsThreadsSaysWhatFailedAndTheApplicationRuns) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    test::FakeMeetingWindow meeting(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(meeting.ready());
    const std::vector<std::string> window = waitForWindow("Zoom Meeting");
    ASSERT_EQ(window.size(), 1u);

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at"));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    // Limited only once the start-up is over: the window shows before the
    // recorder and the meeting detection have made their threads, and it
    // is a start's own threads that this test takes away.
    ASSERT_TRUE(logShows(*application, "[Detection] native_status"));
    ASSERT_TRUE(test::eventually([&] { return intentOutput({"recorder-status"}).rfind("Mirvak is idle.", 0) == 0; },
                                 std::chrono::seconds(30)))
        << intentOutput({"recorder-status"});
    // The start checks the desktop's access first, on threads of their
    // own, as a start with every limit lifted does too (see the end).
    const rlim_t held = addressSpace(application->pid());
    ASSERT_GT(held, 0u);
    ASSERT_TRUE(limitAddressSpace(application->pid(), held + 2 * 1024 * 1024));

    const std::string refused =
        intentOutput({"start-recording", "--window", window.front(), "--microphone", "default"});
    EXPECT_EQ(refused.rfind("Could not start the capture: ", 0), 0u) << refused;
    EXPECT_EQ(refused.find("ermission"), std::string::npos) << refused;
    EXPECT_FALSE(application->tryWait().has_value()) << "the application ended:\n"
                                                     << restOfLog(*application);

    // Still serving: with room again, it answers as before.
    ASSERT_TRUE(liftAddressSpaceLimit(application->pid()));
    const std::string status = intentOutput({"recorder-status"});
    EXPECT_EQ(status.rfind("Mirvak is ", 0), 0u) << status;
    EXPECT_TRUE(endsAfterTerm(*application));
}

} // namespace
} // namespace mirvak
