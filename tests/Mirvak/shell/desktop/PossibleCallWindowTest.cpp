// A call application holding the microphone, seen by the real application
// through the test sound server: `parec` claiming to be Zoom records from
// the default source while Mirvak runs in monitor mode; the sidebar of the
// main window suggests the call, and "Dismiss" puts it away for as long as
// the recording lasts.
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

class PossibleCallWindowTest : public test::DesktopApplicationFixture {
protected:
    void SetUp() override { seedDetection("monitor"); }

    std::vector<std::string> journalDetails(const std::string& kind) const {
        std::vector<std::string> details;
        for (const nlohmann::json& line : detectionJournal()) {
            if (line.value("kind", "") == kind) {
                details.push_back(line.value("detail", ""));
            }
        }
        return details;
    }
};

TEST_F(PossibleCallWindowTest, ZoomOnTheMicrophoneIsSuggestedInTheSidebarUntilDismissed) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    auto application = startApplication();
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);

    ChildProcess::Options options;
    options.executable = "parec";
    options.arguments = {"--raw", "/dev/null"};
    auto environment = ChildProcess::currentEnvironment();
    environment["PULSE_PROP"] = "application.process.binary=zoom";
    options.environment = environment;
    options.standardOutput = ChildProcess::Stream::null;
    ChildProcess zoom(options);

    ASSERT_TRUE(located("label", "Possible call in Zoom", 30));
    // Why nothing records it: first of all, the recorder's own reason.
    EXPECT_TRUE(located("label", "Accessibility access is required for meeting detection.", 5));
    EXPECT_TRUE(located("push button", "Record Manually\u2026", 5));
    screenshot("possible-call-sidebar.png");

    const std::vector<std::string> scans = journalDetails("audio_scan");
    ASSERT_FALSE(scans.empty());
    EXPECT_TRUE(std::any_of(scans.begin(), scans.end(), [](const std::string& detail) {
        return detail.find("supported=1; activeInputs=1; errors=") != std::string::npos;
    }));
    const std::vector<std::string> suggestions = journalDetails("possible_call");
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "suggestions=1"), suggestions.end());

    ASSERT_TRUE(click("push button", "Dismiss"));
    EXPECT_TRUE(processEventsUntil([&] { return !located("label", "Possible call in Zoom", 0); }));
    // Two more samples of the same recording bring nothing back.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    EXPECT_FALSE(located("label", "Possible call in Zoom", 0));
    screenshot("possible-call-dismissed.png");

    zoom.terminate();
    zoom.wait();
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
