// The Rhythm page in the real window, read through the accessibility bus:
// five meetings today, one of them at 20:00. The sidebar's Explore → Rhythm
// row shows their count and the one outside working hours; a click on
// today's bar opens its day card; the working-hours popup's End stepped up
// to 21 is saved at once and takes the evening meeting inside the hours;
// the chart reads as a table with one row per day of the week so far.
// Screenshots of each state are kept.
//
// The application reads the real clock, and the week's day list stops at
// today, so the meetings are placed today and the zone is chosen to make
// it late evening there: every meeting has ended, whatever the hour of the
// run.
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A fixed-offset zone in which it is now 22:00 or a little later.
std::string lateEveningZone() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    int offset = 22 - utc.tm_hour;
    if (offset > 14) {
        offset -= 24;
    } else if (offset < -12) {
        offset += 24;
    }
    // The Etc zones count the other way: Etc/GMT-2 is two hours ahead.
    return offset == 0 ? "Etc/GMT" : "Etc/GMT" + std::string(offset > 0 ? "-" : "+") + std::to_string(std::abs(offset));
}

class ExploreRhythmWindowTest : public test::DesktopApplicationFixture {
protected:
    std::map<std::string, std::string> environment() const override {
        auto environment = DesktopApplicationFixture::environment();
        environment["TZ"] = zone;
        environment["LANG"] = "en_GB.UTF-8";
        environment["LC_ALL"] = "en_GB.UTF-8";
        return environment;
    }
    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    void addMeeting(const std::string& title, int hour, int minute, double seconds, int daysAgo = 0) {
        const auto fields = calendar.fields(calendar.addingDays(Date::now(), -daysAgo).value());
        Meeting meeting(title, 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = calendar.date(fields->year, fields->month, fields->day, hour, minute).value();
        meeting.state = SessionState::finalized;
        Segment segment;
        segment.id = "S0";
        segment.sourceID = "microphone";
        segment.file = "segment-0.mov";
        segment.duration = seconds;
        meeting.segments.push_back(segment);
        Archive(library()).create(meeting);
    }
    // The rows of the showing table of this name: the first cell's screen
    // rectangle and each cell's text.
    struct Row {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::string> cells;
    };
    std::vector<Row> tableRows(const std::string& name) const {
        std::istringstream found(runTool((fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator").string(),
                                         {"--table", "Mirvak", name, "20"}));
        std::vector<Row> rows;
        for (std::string line; std::getline(found, line);) {
            Row row;
            std::istringstream fields(line);
            std::string part;
            std::getline(fields, part, '\t');
            std::istringstream(part) >> row.x >> row.y >> row.width >> row.height;
            while (std::getline(fields, part, '\t')) {
                row.cells.push_back(part);
            }
            rows.push_back(row);
        }
        return rows;
    }
    // A figure tile reads "<title>, <value>" and its detail, if any.
    bool figureShown(const std::string& title, const std::string& value, int seconds = 20) const {
        return located("*", title + ", " + value + "*", seconds);
    }
    nlohmann::json userState() const {
        const nlohmann::json defaults = nlohmann::json::parse(test::readFile(defaultsFile()), nullptr, false);
        return defaults.is_object() && defaults.contains("explore.userState") ? defaults["explore.userState"]
                                                                              : nlohmann::json();
    }

    std::string zone = lateEveningZone();
    ZonedCalendar calendar = ZonedCalendar::make(zone, "en_GB");
};

TEST_F(ExploreRhythmWindowTest, FiguresDayCardWorkingHoursAndTheChartsTable) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    addMeeting("Standup", 9, 0, 900);
    addMeeting("Design review", 10, 30, 2700);
    addMeeting("Hiring sync", 13, 0, 1800);
    addMeeting("Budget check-in", 15, 0, 1800);
    addMeeting("Evening launch", 20, 0, 1800);
    // The first recording lies before this week, so the week's chart runs
    // from the week's first day (days before the first recording are left
    // out).
    addMeeting("Kick-off", 11, 0, 600, 8);
    // A weekend day is outside working hours as a whole.
    const bool weekend = calendar.isWeekend(Date::now());
    const int daysSoFar = [&] {
        const auto week = calendar.weekInterval(Date::now());
        int days = 0;
        for (Date day = week->first; day <= Date::now(); day = calendar.addingDays(day, 1).value()) {
            ++days;
        }
        return days;
    }();

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    const std::vector<std::string> windows = waitForWindow("Meetings");
    ASSERT_EQ(windows.size(), 1u);
    runTool("xdotool", {"windowmove", windows[0], "0", "0", "windowsize", windows[0], "1500", "1040"});
    ASSERT_TRUE(located("list item", "Browse Meetings, 6", 30));
    ASSERT_TRUE(click("list item", "Rhythm"));
    EXPECT_TRUE(figureShown("Meetings", "5"));
    EXPECT_TRUE(figureShown("Outside working hours", weekend ? "5" : "1"));
    screenshot("desktop-explore-rhythm-week.png");

    // The chart is a table of the week's days so far, today last.
    const std::vector<Row> rows = tableRows("Meeting time per day");
    ASSERT_EQ(static_cast<int>(rows.size()), daysSoFar);
    ASSERT_EQ(rows.back().cells.size(), 2u);
    EXPECT_EQ(rows.back().cells[1], "150 minutes");
    for (std::size_t index = 0; index + 1 < rows.size(); ++index) {
        EXPECT_EQ(rows[index].cells[1], "0 minutes") << index;
    }

    // A click on today's bar opens its day card with the five meetings.
    const Row& today = rows.back();
    ASSERT_GT(today.width, 0);
    runTool("xdotool", {"mousemove", "--sync", std::to_string(today.x + today.width / 2),
                        std::to_string(today.y + today.height - 4), "click", "1"});
    EXPECT_TRUE(located("push button", "Evening launch", 20));
    EXPECT_TRUE(located("push button", "Standup", 5));
    screenshot("desktop-explore-rhythm-day.png");

    // End stepped up to 21 in the popup: saved at once, and the evening
    // meeting is inside the working hours.
    // Qt leaves popups out of the application's tree on the bus, so the
    // steppers are reached as a keyboard user reaches them: the popup opens
    // in Start, Tab moves to End.
    ASSERT_TRUE(click("push button", "Working hours*"));
    runTool("xdotool", {"key", "--delay", "150", "Tab", "Up", "Up", "Up"});
    ASSERT_TRUE(figureShown("Outside working hours", weekend ? "5" : "0"));
    screenshot("desktop-explore-rhythm-hours.png");
    const nlohmann::json state = userState();
    ASSERT_TRUE(state.is_object()) << test::readFile(defaultsFile());
    EXPECT_EQ(state.value("workEnd", 0), 21);
    EXPECT_EQ(state.value("workStart", 0), 9);
    runTool("xdotool", {"key", "Escape"});
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
