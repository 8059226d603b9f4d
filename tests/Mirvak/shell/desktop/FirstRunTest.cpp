// The first run of a new user, as they would walk it: the setup window on
// an empty home, its steps clicked through the accessibility bus, a real
// ten-second test recording of a window playing a tone, and the hand-over
// to the main window.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/StatusNotifierWatcher.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <sstream>
#include <regex>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

class FirstRunTest : public test::DesktopApplicationFixture {
protected:
    // A new user: nothing recorded about setup.
    FirstRunTest() { fs::remove(defaultsFile()); }

    // Waits up to `seconds` for a showing control, serving this process's
    // tray host meanwhile.
    bool appears(const std::string& role, const std::string& name, int seconds = 20) {
        return located(role, name, seconds);
    }
    // Waits for a window with exactly this name while this process serves
    // the tray host the application asks at its launch.
    bool windowShows(const std::string& name) {
        return processEventsUntil([&] { return !windowsNamed(name).empty(); });
    }
    // Clicks the first tile of the window picker's sheet (the meeting
    // window: the picker lists no window of Mirvak's own process) where the
    // picker's fixed layout puts it, 135 × 248 pixels into the sheet.
    bool chooseFirstWindow() {
        const std::vector<std::string> sheets = windowsNamed("Choose a window");
        if (sheets.size() != 1) {
            return false;
        }
        std::istringstream geometry(test::xdotool({"getwindowgeometry", "--shell", sheets[0]}));
        int sheetX = 0;
        int sheetY = 0;
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("X=", 0) == 0) {
                sheetX = std::stoi(line.substr(2));
            } else if (line.rfind("Y=", 0) == 0) {
                sheetY = std::stoi(line.substr(2));
            }
        }
        test::xdotool({"mousemove", "--sync", std::to_string(sheetX + 135), std::to_string(sheetY + 248), "click",
                       "1"});
        return true;
    }
    std::vector<fs::path> meetingFolders() const {
        std::vector<fs::path> meetings;
        const fs::path library = home.path() / "Videos/Mirvak";
        for (const auto& entry : fs::recursive_directory_iterator(library)) {
            if (entry.path().filename() == "manifest.json") {
                meetings.push_back(entry.path().parent_path());
            }
        }
        std::sort(meetings.begin(), meetings.end());
        return meetings;
    }
    std::string accessibilityEnabled() const {
        return runTool("gdbus", {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                                 "--method", "org.freedesktop.DBus.Properties.Get", "org.a11y.Status", "IsEnabled"});
    }
    nlohmann::json setup() const {
        return nlohmann::json::parse(test::readFile(defaultsFile())).value("onboarding.v1", nlohmann::json());
    }
    // The mean volume (dB) of a file's audio after a narrow band-pass.
    static double bandVolume(const fs::path& file, int frequency) {
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        options.arguments = {"-hide_banner", "-nostats", "-i", file.string(), "-vn", "-af",
                             "bandpass=f=" + std::to_string(frequency) + ":width_type=q:w=8,volumedetect", "-f",
                             "null", "-"};
        const auto result = ChildProcess::run(options);
        std::smatch match;
        static const std::regex mean("mean_volume: (-?[0-9.]+) dB");
        if (!std::regex_search(result.standardError, match, mean)) {
            return -200;
        }
        return std::stod(match[1]);
    }
};

TEST_F(FirstRunTest, ANewUserWalksSetupRecordsATestAndFinishes) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    // The desktop's tray host: with the icon shown, the launch presents the
    // setup window alone.
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "first-run");
    test::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(connection));
    test::TestWindow::Options meeting;
    meeting.picture = "testsrc2";
    meeting.toneFrequency = 440;
    meeting.titleStem = "Test Meeting";
    test::TestWindow window(meeting);

    auto application = startApplication();
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.senders().isEmpty(); }));
    ASSERT_TRUE(windowShows("Welcome to Mirvak"));
    EXPECT_TRUE(windowsNamed("Meetings").empty()) << "setup comes first, alone";
    screenshot("first-run-1-welcome.png");

    // Welcome → preferences: desktop meetings off, the choice stored at once.
    ASSERT_TRUE(click("push button", "Make it yours"));
    ASSERT_TRUE(appears("check box", "Desktop meetings"));
    screenshot("first-run-2-preferences.png");
    ASSERT_TRUE(click("check box", "Desktop meetings"));
    ASSERT_TRUE(processEventsUntil([&] { return setup().value("requirements", nlohmann::json()).value("nativeMeetings", true) == false; }));

    // Permissions: the microphone is verified, accessibility waits.
    ASSERT_TRUE(click("push button", "Continue"));
    ASSERT_TRUE(appears("label", "Allow recording access"));
    EXPECT_EQ(setup().value("wizardStep", ""), "permissions");
    screenshot("first-run-3-permissions.png");
    // Accessibility waits for the user unless the private bus already has
    // it switched on (an assistive client on it may have done so).
    if (appears("push button", "Continue Accessibility access", 5)) {
        ASSERT_TRUE(click("push button", "Continue Accessibility access"));
        ASSERT_TRUE(disappears("push button", "Continue Accessibility access"));
    } else {
        std::cerr << "accessibility was already on: " << accessibilityEnabled() << "\n";
    }
    EXPECT_NE(accessibilityEnabled().find("true"), std::string::npos) << accessibilityEnabled();
    screenshot("first-run-4-permissions-granted.png");

    // Review: ready, then the ten-second test of the meeting window.
    ASSERT_TRUE(click("push button", "Continue"));
    ASSERT_TRUE(appears("label", "Ready to record"));
    screenshot("first-run-5-review.png");
    ASSERT_TRUE(click("push button", "Try a 10-second recording \u00B7 optional"));
    ASSERT_TRUE(click("push button", "Choose a test window"));
    // The picker's tile of the meeting window, once its preview has
    // replaced "Loading preview".
    ASSERT_TRUE(appears("push button", "Use Window"));
    const std::string tile = window.title() + ", ffplay";
    ASSERT_TRUE(locatedUnlessDescribed("check box", tile, "Loading preview", 30))
        << "no preview on the tile of " << tile;
    screenshot("first-run-6-chooser.png");
    ASSERT_TRUE(chooseFirstWindow());
    // Use Window takes clicks once the tile is chosen.
    ASSERT_TRUE(standsInView("push button", "Use Window"));
    screenshot("first-run-6-chosen.png");
    ASSERT_TRUE(click("push button", "Use Window"));
    ASSERT_TRUE(appears("push button", "Change test window, ffplay, " + window.title()));
    ASSERT_TRUE(click("push button", "Record 10-second Test"));
    ASSERT_TRUE(appears("label", "Application audio"));
    EXPECT_TRUE(appears("label", "Microphone", 5));
    screenshot("first-run-7-test-running.png");
    ASSERT_TRUE(appears("push button", "Play Test Recording", 40));
    screenshot("first-run-8-test-done.png");

    // The test is a real meeting of the library.
    const std::vector<fs::path> meetings = meetingFolders();
    ASSERT_EQ(meetings.size(), 1u);
    const Meeting test = Archive::read(meetings[0]);
    EXPECT_EQ(test.title(), "Setup test");
    EXPECT_EQ(test.state, SessionState::finalized);
    ASSERT_FALSE(test.segments.empty());
    std::optional<fs::path> applicationAudio;
    for (const Segment& segment : test.segments) {
        const std::string bytes = test::readFile(meetings[0] / segment.file);
        EXPECT_EQ(sha256Hex(bytes), segment.sha256) << segment.file;
        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), segment.bytes) << segment.file;
        if (segment.sourceID == "application_audio" && !applicationAudio) {
            applicationAudio = meetings[0] / segment.file;
        }
    }
    // The worker's journal and the recorder's lifecycle journal.
    std::string events = test::readFile(meetings[0] / "events.jsonl");
    for (const auto& entry : fs::directory_iterator(meetings[0])) {
        if (entry.path().extension() == ".jsonl") {
            events += test::readFile(entry.path());
        }
    }
    EXPECT_NE(events.find("stop_requested"), std::string::npos);
    EXPECT_NE(events.find("setup_test_complete"), std::string::npos);
    ASSERT_TRUE(applicationAudio.has_value());
    const double tone = bandVolume(*applicationAudio, 440);
    const double elsewhere = bandVolume(*applicationAudio, 2500);
    EXPECT_GT(tone, -45.0);
    EXPECT_GT(tone, elsewhere + 15) << "the window's 440 Hz tone is in the application audio";

    // "Get started": setup completes and the main window takes over.
    ASSERT_TRUE(click("push button", "Get started"));
    ASSERT_TRUE(windowShows("New Recording") || windowShows("Meetings"));
    EXPECT_TRUE(processEventsUntil([&] { return windowsNamed("Welcome to Mirvak").empty(); }));
    EXPECT_TRUE(appears("label", "New Recording", 10) || appears("page tab", "New Recording", 2) ||
                appears("list item", "New Recording", 2));
    EXPECT_TRUE(processEventsUntil([&] { return setup().value("completed", false); }));
    screenshot("first-run-9-main-window.png");

    // The first real recording, from the main window: the same window,
    // five seconds, stopped by the user.
    // The recorder keeps the window of the test chosen; without it, the
    // user picks it again.
    if (appears("push button", "Choose a window", 3)) {
        ASSERT_TRUE(click("push button", "Choose a window"));
        ASSERT_TRUE(appears("push button", "Use Window"));
        ASSERT_TRUE(appears("check box", window.title() + ", ffplay"));
        ASSERT_TRUE(chooseFirstWindow());
        ASSERT_TRUE(click("push button", "Use Window"));
    }
    ASSERT_TRUE(click("push button", "Start Recording"));
    ASSERT_TRUE(appears("push button", "Stop Recording"));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    screenshot("first-run-10-recording.png");
    ASSERT_TRUE(click("push button", "Stop Recording"));
    ASSERT_TRUE(processEventsUntil([&] {
        const auto folders = meetingFolders();
        return folders.size() == 2 && Archive::read(folders[0]).state == SessionState::finalized &&
               Archive::read(folders[1]).state == SessionState::finalized;
    }));
    screenshot("first-run-11-recorded.png");

    endWith(*application, SIGTERM);
    QDBusConnection::disconnectFromBus("first-run");
}

TEST_F(FirstRunTest, NotNowRemembersTheStepAndShowsTheMainWindow) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "not-now");
    test::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(connection));
    auto application = startApplication();
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.senders().isEmpty(); }));
    ASSERT_TRUE(windowShows("Welcome to Mirvak"));
    ASSERT_TRUE(click("push button", "Make it yours"));
    ASSERT_TRUE(click("check box", "Desktop meetings"));
    ASSERT_TRUE(click("push button", "Continue"));
    ASSERT_TRUE(appears("label", "Allow recording access"));
    EXPECT_EQ(setup().value("requirements", nlohmann::json()).value("nativeMeetings", true), false);
    EXPECT_EQ(setup().value("wizardStep", ""), "permissions");
    ASSERT_TRUE(click("push button", "Not Now"));
    ASSERT_TRUE(windowShows("New Recording") || windowShows("Meetings"));
    EXPECT_TRUE(processEventsUntil([&] { return windowsNamed("Welcome to Mirvak").empty(); }));
    EXPECT_EQ(setup().value("introductionDismissed", false), true);
    screenshot("first-run-not-now.png");
    endWith(*application, SIGTERM);
    QDBusConnection::disconnectFromBus("not-now");
}

} // namespace
} // namespace mirvak
