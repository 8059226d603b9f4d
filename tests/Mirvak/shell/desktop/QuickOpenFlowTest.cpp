// Quick Open in the real application on the test X server: Ctrl+K pressed
// with xdotool while the archive's search field has the focus opens the
// palette over the main window; typing the start of a title and Return opens
// that meeting's review, where "hide transcript" hides its transcript;
// "settings" opens the settings window; "yesterday"
// names its day in the footer; Ctrl+K in the settings window, with the main
// window closed, opens one with the palette. Each step leaves a screenshot.
#include "Mirvak/search-views/PaletteDateLabel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/PaletteQueryInterpreter.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <csignal>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class QuickOpenFlowTest : public test::DesktopApplicationFixture {
protected:
    void addMeeting(const std::string& title, double secondsAgo) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{Date::now().secondsSince1970 - secondsAgo};
        meeting.state = SessionState::finalized;
        Archive(home.path() / "Videos/Mirvak").create(meeting);
    }
    static bool keys(std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.executable = "xdotool";
        options.arguments = std::move(arguments);
        return ChildProcess::run(options).status.succeeded();
    }
    // The palette ranks meetings off the GUI thread and shows its commands
    // with them: a list shows what was typed once its rows are there and a
    // command the text rules out is gone.
    testing::AssertionResult listShows(const std::string& row, const std::string& ruledOut = "") const {
        if (!located("list item", row, 20)) {
            return testing::AssertionFailure() << "no row \"" << row << "\"";
        }
        if (!ruledOut.empty() && !disappears("list item", ruledOut, 20)) {
            return testing::AssertionFailure() << "the row \"" << ruledOut << "\" stays";
        }
        return testing::AssertionSuccess();
    }
    bool paletteCloses() const { return disappears("text", "Search meetings and commands", 20); }
};

TEST_F(QuickOpenFlowTest, CtrlKOpensThePaletteFromTheSearchFieldAndItsRowsAct) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    // A first start prepares the library; the meetings are added to it.
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at"));
        endWith(*first, SIGTERM);
    }
    addMeeting("Weekly sync with design", 2 * 3600);
    addMeeting("Customer onboarding call", 26 * 3600);
    addMeeting("Quarterly budget review", 9 * 24 * 3600);
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at"));
    ASSERT_FALSE(waitForWindow("Meetings").empty());

    // The archive's search field has the focus: Ctrl+K still opens.
    ASSERT_TRUE(click("text", "Search titles, transcripts, or saved notes"));
    ASSERT_TRUE(keys({"key", "--clearmodifiers", "ctrl+k"}));
    ASSERT_TRUE(located("text", "Search meetings and commands", 10));
    ASSERT_TRUE(listShows("Customer onboarding call*"));
    screenshot("quick-open-empty-query.png");

    ASSERT_TRUE(keys({"type", "--delay", "40", "Weekly s"}));
    ASSERT_TRUE(listShows("Weekly sync with design*", "Settings*"));
    screenshot("quick-open-typed-title.png");
    ASSERT_TRUE(keys({"key", "Return"}));
    EXPECT_FALSE(waitForWindow("Weekly sync with design").empty());
    EXPECT_FALSE(located("text", "Search meetings and commands", 2));
    EXPECT_TRUE(located("push button", "Rename meeting: Weekly sync with design", 30));
    screenshot("quick-open-review-opened.png");

    // On the review, the palette offers its transcript command.
    ASSERT_TRUE(keys({"key", "--clearmodifiers", "ctrl+k"}));
    ASSERT_TRUE(located("text", "Search meetings and commands", 10));
    ASSERT_TRUE(keys({"type", "--delay", "40", "hide transcript"}));
    ASSERT_TRUE(listShows("Hide Transcript, Ctrl+Shift+T", "Settings*"));
    screenshot("quick-open-review-commands.png");
    ASSERT_TRUE(keys({"key", "Return"}));
    ASSERT_TRUE(paletteCloses());
    screenshot("quick-open-transcript-hidden.png");
    // The pane is hidden: the palette now offers to show it (its row as a
    // screen reader meets it).
    ASSERT_TRUE(keys({"key", "--clearmodifiers", "ctrl+k"}));
    ASSERT_TRUE(located("text", "Search meetings and commands", 10));
    ASSERT_TRUE(keys({"type", "--delay", "40", "transcript"}));
    EXPECT_TRUE(located("list item", "Show Transcript, Ctrl+Shift+T", 10));
    ASSERT_TRUE(keys({"key", "Escape"}));
    ASSERT_TRUE(paletteCloses());

    ASSERT_TRUE(keys({"key", "--clearmodifiers", "ctrl+k"}));
    ASSERT_TRUE(located("text", "Search meetings and commands", 10));
    ASSERT_TRUE(keys({"type", "--delay", "40", "yesterday"}));
    // The day as the application names it (the test's locale and zone).
    const auto interpreter = PaletteQueryInterpreter::make(ZonedCalendar::current(), "en_US", true);
    const Date now = Date::now();
    const PaletteQuery yesterday = interpreter.interpret("yesterday", now);
    const std::string label = PaletteDateLabel::of(yesterday, now, interpreter.calendar.timeZoneID(), "en_US");
    // The footer names the day once the ranking for it has come back.
    EXPECT_TRUE(located("label", "Meetings from " + label, 10)) << label;
    screenshot("quick-open-yesterday.png");
    ASSERT_TRUE(keys({"key", "Escape"}));
    ASSERT_TRUE(paletteCloses());

    ASSERT_TRUE(keys({"key", "--clearmodifiers", "ctrl+k"}));
    ASSERT_TRUE(located("text", "Search meetings and commands", 10));
    ASSERT_TRUE(keys({"type", "--delay", "40", "settings"}));
    ASSERT_TRUE(listShows("Settings*", "Dashboard, *"));
    screenshot("quick-open-settings-query.png");
    ASSERT_TRUE(keys({"key", "Return"}));
    EXPECT_FALSE(waitForWindow("Settings").empty());
    ASSERT_TRUE(paletteCloses());
    screenshot("quick-open-settings-opened.png");

    // With the main window closed, Ctrl+K in the settings window opens a
    // main window with the palette in it.
    const std::vector<std::string> main = windowsNamed("Weekly sync with design");
    ASSERT_EQ(main.size(), 1u);
    // Closed through the window manager (Alt+F4), as a person closes it.
    ASSERT_TRUE(keys({"windowactivate", "--sync", main.front()}));
    ASSERT_TRUE(keys({"key", "alt+F4"}));
    EXPECT_TRUE(test::eventually([] { return windowsNamed("Weekly sync with design").empty(); }));
    const std::vector<std::string> settings = windowsNamed("Settings");
    ASSERT_EQ(settings.size(), 1u);
    ASSERT_TRUE(keys({"windowactivate", "--sync", settings.front()}));
    ASSERT_TRUE(keys({"key", "--clearmodifiers", "ctrl+k"}));
    EXPECT_TRUE(located("text", "Search meetings and commands", 15));
    EXPECT_TRUE(test::eventually([] { return windowsNamed("Weekly sync with design").size() == 1; }))
        << "a main window opened again";
    screenshot("quick-open-from-settings.png");

    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
