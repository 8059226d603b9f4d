// The Calendars tab of the settings window in the real application, over
// the desktop's calendar service with two local calendars: opened with
// Ctrl+, and used through the accessibility bus and the mouse; the stored
// settings are checked after each step and each state is photographed.
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace mirvak {
namespace {

using test::processEventsUntil;

class CalendarSettingsWindowTest : public test::DesktopApplicationFixture {
protected:
    nlohmann::json defaults() const {
        std::ifstream file(defaultsFile());
        std::stringstream text;
        text << file.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    }
    // Whether "calendar.apple.selection" holds the calendar.
    bool selected(const std::string& uid) const {
        const nlohmann::json stored = defaults();
        if (!stored.is_object() || !stored.contains("calendar.apple.selection")) {
            return false;
        }
        const nlohmann::json& selection = stored["calendar.apple.selection"];
        return std::find(selection.begin(), selection.end(), uid) != selection.end();
    }
    // A local calendar of the desktop's calendar service on the test's bus.
    std::string createCalendar(const std::string& title) const {
        bool succeeded = false;
        std::string uid =
            runTool((std::filesystem::path(MIRVAK_BINARY_DIR) / "tests/eds-calendar").string(), {"create", title},
                    &succeeded);
        EXPECT_TRUE(succeeded) << "eds-calendar create " << title;
        while (!uid.empty() && (uid.back() == '\n' || uid.back() == '\r')) {
            uid.pop_back();
        }
        return uid;
    }
};

TEST_F(CalendarSettingsWindowTest, TheSystemCalendarsAreChosenAndACancelledConnectionAddsNothing) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const std::string work = createCalendar("Work");
    const std::string team = createCalendar("Team");
    ASSERT_FALSE(work.empty());
    ASSERT_FALSE(team.empty());

    auto application = startApplication();
    const std::vector<std::string> main = waitForWindow("Meetings");
    ASSERT_EQ(main.size(), 1u);
    runTool("xdotool", {"windowactivate", "--sync", main.front(), "key", "--clearmodifiers", "ctrl+comma"});
    const std::vector<std::string> settings = waitForWindow("Settings");
    ASSERT_EQ(settings.size(), 1u);
    ASSERT_TRUE(click("page tab", "Calendars"));
    ASSERT_TRUE(located("label", "Calendars on this computer", 30));
    screenshot("calendar-window-tab.png");

    ASSERT_TRUE(click("push button", "Connect System Calendar"));
    ASSERT_TRUE(located("check box", "Work", 30));
    ASSERT_TRUE(located("check box", "Team", 30));
    // Every calendar is selected on first use (the service may list its
    // own besides the test's).
    ASSERT_TRUE(processEventsUntil([&] { return selected(work) && selected(team); }));
    screenshot("calendar-window-system.png");

    // One switch off: the selection keeps the other calendar.
    ASSERT_TRUE(click("check box", "Work"));
    ASSERT_TRUE(processEventsUntil([&] { return !selected(work); }));
    EXPECT_TRUE(selected(team));
    EXPECT_EQ(defaults().value("calendar.apple.enabled", false), true);
    screenshot("calendar-window-one-off.png");

    // The connection sheet, left with Escape: no account is added.
    ASSERT_TRUE(click("push button", "Connect another account\u2026 Google"));
    const std::vector<std::string> sheet = waitForWindow("Connect Google Calendar");
    ASSERT_EQ(sheet.size(), 1u);
    screenshot("calendar-window-connection-sheet.png");
    runTool("xdotool", {"windowactivate", "--sync", sheet.front(), "key", "--clearmodifiers", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return windowsNamed("Connect Google Calendar").empty(); }));
    const nlohmann::json stored = defaults();
    EXPECT_TRUE(!stored.contains("calendar.accounts") || stored["calendar.accounts"].empty() ||
                stored["calendar.accounts"] == "[]")
        << stored.dump();
    screenshot("calendar-window-after-escape.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
