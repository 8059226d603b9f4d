// The Detection tab of the settings window in the real application: opened
// with Ctrl+, and used through the accessibility bus and the mouse; the
// files on disk are checked after each step and each state is
// photographed.
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

// Runs the application in the fixture's own home and drives it from outside with xdotool and the
// accessibility bus. The test is one long sequence: the mode chosen early on is what the New
// Recording page must show at the end, so its steps can't be reordered freely.
class DetectionSettingsWindowTest : public test::DesktopApplicationFixture {
protected:
    // Reads the file afresh on each call, so a poll sees the application's latest write. Parsing
    // is set not to throw: a missing, empty or half-written file gives a discarded value, for
    // which is_object() is false.
    nlohmann::json defaults() const {
        std::ifstream file(defaultsFile());
        std::stringstream text;
        text << file.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    }
    // Turns the mouse wheel over the middle of the window.
    void scroll(const std::string& window, bool down, int clicks) const {
        const std::string geometry = runTool("xdotool", {"getwindowgeometry", "--shell", window});
        int x = 0, y = 0, width = 0, height = 0;
        std::istringstream lines(geometry);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            const std::string key = line.substr(0, equals);
            // Lines with other keys are parsed too, but match none of the names below and are
            // dropped.
            const int value = std::atoi(line.c_str() + equals + 1);
            if (key == "X") {
                x = value;
            } else if (key == "Y") {
                y = value;
            } else if (key == "WIDTH") {
                width = value;
            } else if (key == "HEIGHT") {
                height = value;
            }
        }
        // The wheel acts on what lies under the pointer, so the pointer goes there first. With
        // X=100 and WIDTH=800 it lands at x 500.
        runTool("xdotool", {"mousemove", "--sync", std::to_string(x + width / 2), std::to_string(y + height / 2)});
        for (int click = 0; click < clicks; ++click) {
            // X11 reports the wheel as buttons: 5 is one notch down, 4 one notch up.
            runTool("xdotool", {"click", down ? "5" : "4"});
        }
    }
};

TEST_F(DetectionSettingsWindowTest, TheTabStoresTheModeInstallsABridgeAndRefreshesTheHealth) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    auto application = startApplication();
    const std::vector<std::string> main = waitForWindow("Meetings");
    ASSERT_EQ(main.size(), 1u);
    // One xdotool run chains both commands; --sync holds the key press back until the window is
    // active.
    runTool("xdotool", {"windowactivate", "--sync", main.front(), "key", "--clearmodifiers", "ctrl+comma"});
    const std::vector<std::string> settings = waitForWindow("Settings");
    ASSERT_EQ(settings.size(), 1u);
    ASSERT_TRUE(click("page tab", "Detection"));
    ASSERT_TRUE(located("label", "Meeting detection", 30));
    screenshot("detection-window-tab.png");

    // "Monitor only", through the picker's list. The bus names a picker
    // by the choice it shows (the seeded setup records automatically).
    ASSERT_TRUE(click("combo box", "Record automatically"));
    // Up picks the entry just above the current one, so this step depends on the order of the
    // picker's list.
    runTool("xdotool", {"key", "--clearmodifiers", "Up", "Return"});
    ASSERT_TRUE(processEventsUntil([&] {
        const nlohmann::json stored = defaults();
        // value() throws on anything but an object, hence the check first. A missing entry falls
        // back to an empty mode, and the poll goes on.
        return stored.is_object() && stored.value("detection.preferences", nlohmann::json::object()).value("mode", "") == "monitor";
    }));
    const nlohmann::json stored = defaults();
    // Read without a wait of its own: this entry must be on disk as soon as the one polled above
    // is.
    EXPECT_EQ(stored["onboarding.v1"]["mode"], "monitor");
    EXPECT_TRUE(located("label", "Monitor only is enabled. Meetings will be shown but will not record automatically.",
                        10));
    screenshot("detection-window-monitor.png");

    // Looked for twice: shown before the bridge is installed, gone after the refresh.
    const std::string bridgeIssue =
        "Optional: install the browser bridge and load the extension for Meet speaker tags and background-tab signals.";
    EXPECT_TRUE(located("label", bridgeIssue, 5));
    scroll(settings.front(), true, 30);
    ASSERT_TRUE(click("push button", "Install Chrome bridge"));
    const fs::path manifest =
        home.path() / ".config" / "google-chrome" / "NativeMessagingHosts" / "local.mirvak.detector.json";
    ASSERT_TRUE(processEventsUntil([&] { return fs::exists(manifest); }));
    EXPECT_TRUE(located("label",
                        "Native bridge installed for Chrome. Load the bundled extension in that browser, then check "
                        "its popup for connection status.",
                        10));
    screenshot("detection-window-bridge.png");

    ASSERT_TRUE(click("push button", "Refresh Detection Health"));
    // Back to the top, where the issue stood, so that its absence isn't just a matter of
    // scrolling.
    scroll(settings.front(), false, 30);
    // A zero timeout makes each look immediate; the poll does the waiting.
    EXPECT_TRUE(processEventsUntil([&] { return !located("label", bridgeIssue, 0); }));
    screenshot("detection-window-refreshed.png");

    // The New Recording page shows the status box under "Meeting
    // detection", with the tab's mode and its first setup issue.
    runTool("xdotool", {"windowclose", settings.front()});
    auto second = startApplication({"--dock-action", "new-recording"});
    // The second process exits by itself with success, while the first keeps running.
    EXPECT_EQ(second->wait().code, 0);
    ASSERT_EQ(waitForWindow("New Recording").size(), 1u);
    ASSERT_TRUE(click("check box", "Meeting detection") || click("toggle button", "Meeting detection"));
    // The Settings window showed this same sentence; with it closed, the match comes from the New
    // Recording page.
    EXPECT_TRUE(located("label", "Monitor only is enabled. Meetings will be shown but will not record automatically.",
                        10));
    EXPECT_TRUE(located("label", "Set up detection", 5));
    screenshot("detection-window-new-recording.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
