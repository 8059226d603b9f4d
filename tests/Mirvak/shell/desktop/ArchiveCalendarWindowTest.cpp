// The archive calendar in the real window, in New York with en_US: the
// Calendar view mode, the week with an overnight meeting in two columns,
// a day header opening the day with its three 10:00 blocks side by side
// (their extents read from the accessibility bus), stepping through days
// and opening a meeting from its block.
#include "Mirvak/archive/calendar/ArchiveCalendarRules.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <QRect>

#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ArchiveCalendarWindowTest : public test::DesktopApplicationFixture {
protected:
    std::map<std::string, std::string> environment() const override {
        auto environment = DesktopApplicationFixture::environment();
        environment["TZ"] = "America/New_York";
        environment["LANG"] = "en_US.UTF-8";
        environment["LC_ALL"] = "en_US.UTF-8";
        return environment;
    }
    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    // A finished meeting of `seconds` whose one segment covers it all.
    ArchiveEntry addMeeting(const std::string& title, Date start, double seconds) {
        Meeting meeting(title, 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = start;
        meeting.state = SessionState::finalized;
        Segment segment;
        segment.id = "S0";
        segment.sourceID = "microphone";
        segment.file = "segment-0.mov";
        segment.duration = seconds;
        meeting.segments.push_back(segment);
        const fs::path folder = Archive(library()).create(meeting);
        return ArchiveEntry(folder, meeting);
    }
    // The rectangle the accessibility bus reports for a showing control.
    std::optional<QRect> extents(const std::string& role, const std::string& name, int seconds = 20) const {
        std::istringstream found(runTool((fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator").string(),
                                         {"Mirvak", role, name, std::to_string(seconds)}));
        int x = 0, y = 0, width = 0, height = 0;
        if (!(found >> x >> y >> width >> height)) {
            return std::nullopt;
        }
        return QRect(x, y, width, height);
    }
    // Whether a text is shown; Qt names the role of its labels "label" or
    // "static" by version.
    bool textShown(const std::string& text, int seconds = 20) const {
        return located("label", text, seconds / 2) || located("static", text, seconds / 2);
    }
    // The role the segmented pickers' buttons have on the bus.
    std::string segmentRole(const std::string& name) const {
        for (const char* candidate : {"toggle button", "check box", "push button"}) {
            if (located(candidate, name, 3)) {
                return candidate;
            }
        }
        return {};
    }
};

TEST_F(ArchiveCalendarWindowTest, WeekDayAndStepsInTheRealWindow) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    // The first day of this week (Sunday in en_US): three meetings at
    // 10:00, one from 23:00 to 01:00 the next morning.
    const ZonedCalendar calendar = ZonedCalendar::make("America/New_York", "en_US");
    const auto week = calendar.weekInterval(Date::now());
    ASSERT_TRUE(week);
    const auto fields = calendar.fields(week->first);
    const Date ten = calendar.date(fields->year, fields->month, fields->day, 10).value();
    const Date eleven = calendar.date(fields->year, fields->month, fields->day, 23).value();
    const std::vector<ArchiveEntry> morning = {addMeeting("Design review", ten, 3600),
                                               addMeeting("Hiring sync", ten, 5400),
                                               addMeeting("Budget check-in", ten, 2700)};
    addMeeting("Night launch", eleven, 7200);

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    const std::vector<std::string> windows = waitForWindow("Meetings");
    ASSERT_EQ(windows.size(), 1u);
    // Wide enough for the whole week, so every header is on screen.
    runTool("xdotool", {"windowmove", windows[0], "0", "0", "windowsize", windows[0], "1900", "1040"});
    ASSERT_TRUE(located("list item", "Browse Meetings, 4", 30));
    const std::string modeRole = segmentRole("Calendar");
    ASSERT_FALSE(modeRole.empty()) << "no Calendar segment on the accessibility bus";
    ASSERT_TRUE(click(modeRole, "Calendar"));
    const std::string periodRole = segmentRole("Week");
    ASSERT_FALSE(periodRole.empty()) << "no Week segment on the accessibility bus";
    ASSERT_TRUE(click(periodRole, "Week"));
    ASSERT_TRUE(textShown("4 recordings", 20));
    screenshot("desktop-calendar-week.png");

    // Sunday's header opens Sunday.
    const std::string sunday = ArchiveCalendarRules::dayHeaderAccessibleLabel(week->first, 4, calendar);
    ASSERT_TRUE(click("push button", sunday));
    ASSERT_TRUE(textShown("4 recordings", 20));
    const std::string dayTitle = ArchiveCalendarRules::title(ArchiveCalendarPeriod::day, week->first, calendar);
    ASSERT_TRUE(textShown(dayTitle, 20)) << dayTitle;
    // The day scrolls to its first blocks once it is laid out: each is
    // measured once it is in view and stands still.
    std::vector<QRect> blocks;
    for (const ArchiveEntry& entry : morning) {
        const std::string block = ArchiveCalendarRules::blockAccessibleLabel(entry, calendar);
        ASSERT_TRUE(standsInView("push button", block)) << entry.displayTitle() << " is not in view";
        const auto rect = extents("push button", block);
        ASSERT_TRUE(rect) << entry.displayTitle() << " is not shown";
        blocks.push_back(*rect);
    }
    for (std::size_t a = 0; a < blocks.size(); ++a) {
        for (std::size_t b = a + 1; b < blocks.size(); ++b) {
            EXPECT_FALSE(blocks[a].intersects(blocks[b])) << a << " and " << b << " overlap";
            EXPECT_NEAR(blocks[a].top(), blocks[b].top(), 2) << "side by side";
        }
    }
    screenshot("desktop-calendar-day.png");

    // Next and Previous step one day; Today comes back to this week.
    const auto nextDay = calendar.addingDays(week->first, 1);
    ASSERT_TRUE(click("push button", "Next day"));
    ASSERT_TRUE(textShown(ArchiveCalendarRules::title(ArchiveCalendarPeriod::day, *nextDay, calendar), 20));
    ASSERT_TRUE(textShown("1 recording", 20));
    ASSERT_TRUE(click("push button", "Previous day"));
    ASSERT_TRUE(textShown(dayTitle, 20));
    ASSERT_TRUE(click("push button", "Today"));
    ASSERT_TRUE(textShown(ArchiveCalendarRules::title(ArchiveCalendarPeriod::day, Date::now(), calendar), 20));

    // Back on Sunday, a block opens its meeting.
    ASSERT_TRUE(click(periodRole, "Week"));
    ASSERT_TRUE(click("push button", sunday));
    ASSERT_TRUE(click("push button", ArchiveCalendarRules::blockAccessibleLabel(morning[1], calendar)));
    EXPECT_TRUE(located("push button", "Rename meeting: Hiring sync", 30));
    screenshot("desktop-calendar-opened.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
