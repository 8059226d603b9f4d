// The permission guide in the application as a user meets it: setup's
// permissions step with the chosen microphone unplugged, "Review" on its
// card opens the floating guide beside the setup window without taking the
// focus, and "Relaunch Mirvak" in the guide ends this copy and brings up a
// new one of the same program that resumes the guide.
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace mirvak {
namespace {

struct Frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Frame frameOf(const std::string& window) {
    std::istringstream geometry(test::xdotool({"getwindowgeometry", "--shell", window}));
    Frame frame;
    for (std::string line; std::getline(geometry, line);) {
        const auto value = [&line] { return std::stoi(line.substr(line.find('=') + 1)); };
        if (line.rfind("X=", 0) == 0)
            frame.x = value();
        if (line.rfind("Y=", 0) == 0)
            frame.y = value();
        if (line.rfind("WIDTH=", 0) == 0)
            frame.width = value();
        if (line.rfind("HEIGHT=", 0) == 0)
            frame.height = value();
    }
    return frame;
}

std::string describeFrame(const Frame& frame) {
    return std::to_string(frame.x) + "," + std::to_string(frame.y) + " " + std::to_string(frame.width) + "x" +
           std::to_string(frame.height);
}

// The newest process running Mirvak's program, as pgrep finds it.
std::optional<pid_t> newestMirvak() {
    ChildProcess::Options options;
    options.executable = "pgrep";
    options.arguments = {"-n", "-f", std::string("^") + MIRVAK_EXECUTABLE + "$"};
    const std::string found = ChildProcess::run(options).standardOutput;
    if (found.empty()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::stol(found));
}

class PermissionGuideApplicationTest : public test::DesktopApplicationFixture {
protected:
    // A setup on its permissions step whose chosen microphone is not
    // connected: the microphone waits, so its guide stays open.
    PermissionGuideApplicationTest() {
        nlohmann::json defaults;
        defaults["onboarding.v1"] = {
            {"requirements", {{"nativeMeetings", false}, {"browserMeetings", false}, {"includeMicrophone", true}}},
            {"microphoneMode", "selectedDevice"},
            {"microphoneID", "unplugged-microphone"},
            {"browser", "chrome"},
            {"mode", "off"},
            {"completed", false},
            {"introductionDismissed", false},
            {"requestedScreen", false},
            {"requestedAccessibility", false},
            {"wizardStep", "permissions"},
        };
        test::writeFile(defaultsFile(), defaults.dump(2));
    }
};

TEST_F(PermissionGuideApplicationTest, ReviewOpensTheGuideBesideSetupAndRelaunchBringsUpANewCopy) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto application = startApplication();
    const std::vector<std::string> setup = waitForWindow("Welcome to Mirvak");
    ASSERT_EQ(setup.size(), 1u);
    // Setup reopens on the step it was left at.
    ASSERT_TRUE(located("label", "Allow recording access", 20));
    screenshot("permission-guide-app-0-setup.png");
    ASSERT_TRUE(located("push button", "Review Microphone access", 20));
    ASSERT_TRUE(click("push button", "Review Microphone access"));

    const std::vector<std::string> guide = waitForWindow("Mirvak permission guide");
    ASSERT_EQ(guide.size(), 1u);
    // The window manager places and sizes the guide on its own time after
    // it maps; it is looked at once it stands beside setup at its size.
    // A failure names the frames read on the way.
    Frame setupFrame;
    Frame guideFrame;
    std::ostringstream frames;
    test::eventually([&] {
        setupFrame = frameOf(setup[0]);
        guideFrame = frameOf(guide[0]);
        frames << "setup " << describeFrame(setupFrame) << ", guide " << describeFrame(guideFrame) << "\n";
        const int gap = guideFrame.x - (setupFrame.x + setupFrame.width);
        return gap > 0 && gap <= 12 + 4 && guideFrame.width == 340 && guideFrame.height == 540;
    });
    ASSERT_TRUE(located("label", "Microphone permission granted", 10));
    screenshot("permission-guide-app-1-beside-setup.png");
    EXPECT_GT(guideFrame.x, setupFrame.x + setupFrame.width) << "to the right of the setup window:\n" << frames.str();
    EXPECT_LE(guideFrame.x - (setupFrame.x + setupFrame.width), 12 + 4)
        << "12 px away, with the borders:\n" << frames.str();
    EXPECT_EQ(guideFrame.width, 340);
    EXPECT_EQ(guideFrame.height, 540);
    EXPECT_EQ(test::xdotool({"getactivewindow"}).find(setup[0]), 0u) << "the setup window keeps the focus";

    // Relaunch: this copy quits and a new one of the same program starts,
    // resuming the guide on the microphone.
    // The guide may still be settling beside setup when its button is
    // found, and a click where the button stood is lost: it is clicked
    // again while this copy runs.
    const pid_t first = application->pid();
    std::optional<ExitStatus> quit;
    std::ostringstream attempts;
    for (int attempt = 0; attempt < 5 && !quit; ++attempt) {
        const testing::AssertionResult clicked = click("push button", "Relaunch Mirvak");
        attempts << "click " << attempt + 1 << ": " << clicked.message() << "\n";
        ASSERT_TRUE(clicked || attempt > 0) << "no Relaunch Mirvak button";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(quit = application->tryWait()) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(quit) << "this copy did not quit for the relaunch:\n"
                      << attempts.str() << "its log:\n"
                      << logSoFar(*application);
    EXPECT_EQ(quit->code, 0);
    std::optional<pid_t> second;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && (!second || *second == first)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        second = newestMirvak();
    }
    ASSERT_TRUE(second && *second != first) << "no new copy came up";
    const std::vector<std::string> resumed = waitForWindow("Mirvak permission guide");
    EXPECT_EQ(resumed.size(), 1u) << "the new copy resumes the guide";
    // Shown once it has its size and its content is on the accessibility bus.
    if (resumed.size() == 1) {
        test::eventually([&] {
            const Frame frame = frameOf(resumed[0]);
            return frame.width == 340 && frame.height == 540;
        });
    }
    EXPECT_TRUE(located("push button", "Relaunch Mirvak", 20));
    screenshot("permission-guide-app-2-relaunched.png");
    ::kill(*second, SIGTERM);
    for (int index = 0; index < 100 && ::kill(*second, 0) == 0; ++index) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace
} // namespace mirvak
