// The calendar views' decisions without a display: what an event block
// shows, the day's and the week's widths and block frames, the month
// cells' height and rows, the first scrolls (also at scales of no usable
// size), stepping through periods, the titles in two locales and every
// label and accessible text.
#include "Mirvak/archive/ArchiveCalendarRules.h"
#include "tests/Mirvak/archive/ArchiveCalendarFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::calendarRow;
using test::wallTime;
using Rules = ArchiveCalendarRules;
using Layout = ArchiveCalendarLayout;

// The zone is fixed by name, so the wall times, daylight-saving changes and formatted texts below
// do not depend on the machine's own zone. The locale defaults to en_US because the expected
// strings are spelled out in that form.
ZonedCalendar newYork(const char* locale = "en_US") { return ZonedCalendar::make("America/New_York", locale); }

// Both thresholds are inclusive: at 79 points only the expected duration shows, at 80 the provider
// joins it, and at 110 the upload status does too. The compact form overrides height, so even 500
// points show none of the three.
TEST(ArchiveCalendarRulesTest, BlocksShowMoreAsTheyGrowTaller) {
    // layout height, compact form, expected duration, upload status, provider
    struct Case {
        const char* name;
        double height;
        bool compact;
        Rules::BlockItems items;
    };
    const Case cases[] = {
        {"full79", 79, false, {true, false, false}},
        {"full80", 80, false, {true, false, true}},
        {"full109", 109, false, {true, false, true}},
        {"full110", 110, false, {true, true, true}},
        {"compact44", 44, true, {false, false, false}},
        {"compact500", 500, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        // Names the table row in any failure message, since the expectation itself is shared by
        // the whole loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::blockItems(c.height, c.compact), c.items);
    }
}

// Rows are divided by one-point gaps, one fewer than the rows: 35 groups make 5 rows, and (600 -
// 4) / 5 gives 119.2. When the share falls below 110, as with (400 - 5) / 6, the cell stays at 110
// and the grid grows taller than the area. Zero groups still count as one row, which keeps the
// division valid.
TEST(ArchiveCalendarRulesTest, MonthCellsShareTheHeightDownTo110Points) {
    // available height, grid groups, expected cell height, visible rows
    struct Case {
        const char* name;
        double available;
        std::size_t groups;
        double height;
        int visible;
    };
    const Case cases[] = {
        {"fiveRowsIn600", 600, 35, 119.2, 2},
        {"sixRowsIn900", 900, 42, (900.0 - 5) / 6, 3},
        {"sixRowsIn400Scroll", 400, 42, 110, 2},
        {"justBelow144", 143.9 * 4 + 3, 28, 143.9, 2},
        {"exactly144", 144.0 * 4 + 3, 28, 144, 3},
        {"noGroupsOneRow", 300, 0, 300, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double height = Rules::monthCellHeight(c.available, Rules::monthRows(c.groups));
        EXPECT_NEAR(height, c.height, 1e-9);
        // The row count is taken from the computed height, not the table's, so the 143.9 and 144
        // cases check both steps together. The third visible entry appears at exactly 144 points.
        EXPECT_EQ(Rules::maxVisibleEntries(height), c.visible);
    }
    EXPECT_EQ(Rules::monthRows(28), 4);
    // Fewer than seven groups still fill one row.
    EXPECT_EQ(Rules::monthRows(6), 1);
}

TEST(ArchiveCalendarRulesTest, DayTextsAndLabels) {
    const ZonedCalendar calendar = newYork();
    EXPECT_EQ(Rules::recordingsText(0), "0 recordings");
    EXPECT_EQ(Rules::recordingsText(1), "1 recording");
    EXPECT_EQ(Rules::recordingsText(4), "4 recordings");
    EXPECT_EQ(Rules::overflowText(1), "+1 more");
    EXPECT_EQ(Rules::countAccessibleLabel(1), "1 recording");
    const Date day = wallTime(calendar, 2026, 6, 10);
    // The spoken label gives the day's total of 4, whereas the visible overflow text counts only
    // the entries that are left out.
    EXPECT_EQ(Rules::overflowAccessibleLabel(4, day, calendar), "Show all 4 recordings on Jun 10, 2026");
    EXPECT_EQ(Rules::dayNumberAccessibleLabel(day, calendar), "Show Wednesday, June 10, 2026");
    EXPECT_EQ(Rules::dayHeaderAccessibleLabel(day, 1, calendar), "Show Wednesday, June 10, 2026, 1 recording");
    // The zone text is the generic form, with no mark of standard or daylight time, even though
    // the calendar is only asked for its zone and not for a date.
    EXPECT_EQ(Rules::zoneText(calendar), "ET");
}

TEST(ArchiveCalendarRulesTest, BlockAndRowTextsReadTheWholeRecording) {
    const ZonedCalendar calendar = newYork();
    // The title carries outer spaces and a newline to show that the texts trim it. The length is
    // in seconds: 3900 is 65 minutes, shown as 1 hr 5 min.
    ArchiveEntry entry = calendarRow("M", wallTime(calendar, 2026, 6, 10, 9, 30), 3900, "  Design review \n");
    // The time is joined to AM by U+202F, a narrow no-break space. An ordinary space here would
    // look the same and fail the comparison.
    const std::string at = "Jun 10, 2026, 9:30\u202fAM";
    EXPECT_EQ(Rules::tooltip(entry, calendar), "Design review · " + at + " · 1 hr 5 min");
    EXPECT_EQ(Rules::blockAccessibleLabel(entry, calendar),
              "Open Design review, " + at + ", 1 hr 5 min, Manual recording");
    // The month row's label leaves out the date and the kind of recording, both of which the
    // block's label includes.
    EXPECT_EQ(Rules::monthRowAccessibleLabel(entry, calendar), "Open Design review, 9:30\u202fAM, 1 hr 5 min");
    EXPECT_EQ(Rules::time(entry.startedAt(), calendar), "9:30\u202fAM");
    // A title of nothing but whitespace is treated as missing and replaced by the placeholder. A
    // length under a minute is given in seconds rather than rounded to zero minutes.
    ArchiveEntry blank = calendarRow("B", wallTime(calendar, 2026, 6, 10, 9, 30), 30, " \n ");
    EXPECT_EQ(Rules::tooltip(blank, calendar), "Untitled meeting · " + at + " · 30 sec");
}

// Three recordings at the same hour force three columns. Beside the 80 points passed in, another
// 20 are kept free, so 800 leaves 700 / 3 per column. At 400 the share would be only 100, so the
// 150 minimum applies and the content widens to 80 + 20 + 3 * 150 = 550.
TEST(ArchiveCalendarRulesTest, DayBlocksKeep150PointsPerColumn) {
    const ZonedCalendar calendar = newYork();
    const Date ten = wallTime(calendar, 2026, 6, 10, 10);
    const SharedArchiveEntries rows =
        sharedArchiveEntries({calendarRow("A", ten, 3600), calendarRow("B", ten, 3600), calendarRow("C", ten, 3600)});
    const Layout::Day day = Layout::day(ten, rows, calendar, 76, 44);
    // area width, expected content width, column width
    const double cases[][3] = {{800, 800, 700.0 / 3}, {400, 550, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const double width = Rules::dayContentWidth(c[0], 80, day);
        EXPECT_DOUBLE_EQ(width, c[1]);
        for (const Layout::Event& event : day.events) {
            const Rules::Frame frame = Rules::dayBlockFrame(event, width, 80);
            // Columns are laid out at full width and each block is drawn 5 points narrower, which
            // leaves the gap between neighbours.
            EXPECT_NEAR(frame.x, 80 + c[2] * event.column, 1e-9);
            EXPECT_NEAR(frame.width, c[2] - 5, 1e-9);
            // Ten o'clock at 76 points per hour is 760. The one-hour block is 74 high, 2 points
            // less than its hour.
            EXPECT_DOUBLE_EQ(frame.y, 760);
            EXPECT_DOUBLE_EQ(frame.height, 74);
        }
    }
    // A day without events still reserves one column: 80 + 20 + 150 = 250, wider than the 200
    // available.
    EXPECT_DOUBLE_EQ(Rules::dayContentWidth(200, 80, Layout::day(ten, {}, calendar, 76, 44)), 250);
}

// A day's minimum width grows with its overlapping columns: three need 352, a single one 160, and
// the five empty days also take 160. The minimum for the week is therefore 352 + 6 * 160 = 1312.
// Whatever the area offers beyond that is split evenly over the seven days, not in proportion to
// their widths.
TEST(ArchiveCalendarRulesTest, WeekColumnsShareTheSurplusBeyondTheirMinimum) {
    const ZonedCalendar calendar = newYork();
    const Date wednesday = wallTime(calendar, 2026, 6, 10, 10);
    const SharedArchiveEntries rows =
        sharedArchiveEntries({calendarRow("A", wednesday, 3600), calendarRow("B", wednesday, 3600),
                              calendarRow("C", wednesday, 3600),
                              calendarRow("S", wallTime(calendar, 2026, 6, 8, 10), 3600)});
    std::vector<Layout::Day> days;
    // Every day gets the same full list of rows, and the layout picks out those belonging to it.
    // The week starts on Sunday here, so index 1 is Monday the 8th and index 3 is Wednesday the
    // 10th.
    for (Date day : Layout::weekDays(wednesday, calendar)) {
        days.push_back(Layout::day(day, rows, calendar, 76, 44));
    }
    // Stops the test on a wrong count, because the fixed indices below would otherwise read past
    // the vector.
    ASSERT_EQ(days.size(), 7u);
    EXPECT_DOUBLE_EQ(Rules::weekMinimumWidth(days[3]), 352);
    EXPECT_DOUBLE_EQ(Rules::weekMinimumWidth(days[1]), 160);
    // 1600 points: the surplus 288 shared by seven.
    const double extra = Rules::weekExtra(1600, days);
    EXPECT_NEAR(extra, 288.0 / 7, 1e-9);
    EXPECT_NEAR(Rules::weekColumnWidth(days[3], extra), 393.142857, 1e-6);
    EXPECT_NEAR(Rules::weekColumnWidth(days[0], extra), 201.142857, 1e-6);
    EXPECT_DOUBLE_EQ(Rules::weekContentWidth(1600, days), 1600);
    double sum = 0;
    for (const auto& day : days) {
        sum += Rules::weekColumnWidth(day, extra);
    }
    // The seven widths must add up to the area exactly, otherwise the week would leave a strip
    // empty or overflow it.
    EXPECT_NEAR(sum, 1600, 1e-9);
    // 1000 points: no surplus, the content scrolls.
    EXPECT_DOUBLE_EQ(Rules::weekExtra(1000, days), 0);
    EXPECT_DOUBLE_EQ(Rules::weekContentWidth(1000, days), 1312);

    const double wide = Rules::weekColumnWidth(days[3], extra);
    // Of the day's width, 52 points are not shared among the columns. With 393.142857 each column
    // gets 113.714285, and the block is 3 points narrower than that, hence 110.714285.
    const double xs[] = {48, 48 + (wide - 52) / 3, 48 + 2 * (wide - 52) / 3};
    for (const Layout::Event& event : days[3].events) {
        const Rules::Frame frame = Rules::weekBlockFrame(event, wide, 48);
        EXPECT_NEAR(frame.x, xs[event.column], 1e-9);
        EXPECT_NEAR(frame.width, 110.714285, 1e-6);
    }
    ASSERT_EQ(days[1].events.size(), 1u);
    const Rules::Frame single = Rules::weekBlockFrame(days[1].events[0], Rules::weekColumnWidth(days[1], extra), 48);
    EXPECT_DOUBLE_EQ(single.x, 48);
    // The same sum for a single column: 201.142857 - 52 - 3.
    EXPECT_NEAR(single.width, 146.142857, 1e-6);
    EXPECT_EQ(Rules::distinctMeetings(days), 4);
}

// Ties go to the earliest day, so an ordinary week gives index 0. In November 2026 the Sunday has
// 25 hours and wins outright. In March it has only 23, so Monday is the first of the 24-hour days.
TEST(ArchiveCalendarRulesTest, TheTallestDayIsTheFirstOfTheLongest) {
    const ZonedCalendar calendar = newYork();
    // a day of the week, expected index of the tallest day, its hour count
    struct Case {
        const char* name;
        int month, day;
        std::size_t tallest;
        std::size_t hours;
    };
    const Case cases[] = {
        {"ordinaryWeek", 6, 10, 0, 24},
        {"gainsAnHourOnSunday", 11, 4, 0, 25},
        {"losesAnHourOnSunday", 3, 11, 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Layout::Day> days;
        for (Date day : Layout::weekDays(wallTime(calendar, 2026, c.month, c.day, 12), calendar)) {
            days.push_back(Layout::day(day, {}, calendar, 76, 44));
        }
        const auto tallest = Rules::tallestDay(days);
        // The index is dereferenced next, so a missing value has to end the test here.
        ASSERT_TRUE(tallest);
        EXPECT_EQ(*tallest, c.tallest);
        EXPECT_EQ(days[*tallest].hourStarts.size(), c.hours);
    }
    // With no days there is no index to return, and the result is empty rather than 0.
    EXPECT_FALSE(Rules::tallestDay({}));
}

// At 76 points per hour, 9:30 lies at 722; an hour higher is 646, which falls in row 8. A meeting
// at 0:20 would land above the top and is held at row 0. Without recordings the view opens at row
// 8.
TEST(ArchiveCalendarRulesTest, TheFirstScrollLandsAnHourAboveTheTopmostBlock) {
    const ZonedCalendar calendar = newYork();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // points per hour, first meeting (hour, minute; -1 for none), expected
    // hour row of the day view and of the week view
    struct Case {
        const char* name;
        double pointsPerHour;
        int hour, minute;
        std::size_t row;
    };
    const Case cases[] = {
        {"halfPastNine", 76, 9, 30, 8},
        {"twentyPastMidnight", 76, 0, 20, 0},
        {"noRecordings", 76, -1, 0, 8},
        {"lateEvening", 76, 22, 0, 21},
        // Scales of no usable size: the layout drew at one point per hour.
        {"zeroScale", 0, 9, 30, 0},
        {"negativeScale", -5, 9, 30, 0},
        {"notANumberScale", notANumber, 9, 30, 0},
        {"zeroScaleEmpty", 0, -1, 0, 8},
        {"notANumberScaleEmpty", notANumber, -1, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedArchiveEntries rows;
        if (c.hour >= 0) {
            rows.push_back(
                std::make_shared<const ArchiveEntry>(calendarRow("M", wallTime(calendar, 2026, 6, 10, c.hour, c.minute), 1800)));
        }
        const Layout::Day day = Layout::day(wallTime(calendar, 2026, 6, 10, 12), rows, calendar, c.pointsPerHour, 44);
        EXPECT_EQ(Rules::dayScrollTarget(day, c.pointsPerHour), c.row);
        // The same meeting is laid out within its whole week. The six days without events must not
        // pull the target towards their own default row.
        std::vector<Layout::Day> week;
        for (Date each : Layout::weekDays(wallTime(calendar, 2026, 6, 10, 12), calendar)) {
            week.push_back(Layout::day(each, rows, calendar, c.pointsPerHour, 44));
        }
        EXPECT_EQ(Rules::weekScrollTarget(week, c.pointsPerHour), c.row);
    }
    // Raw figures the layout cannot give: no index past the rows, no fault.
    EXPECT_EQ(Rules::scrollHourIndex(722, 76), 8);
    // A scale of zero is replaced by one point per hour, so the hour above 722 is 721.
    EXPECT_EQ(Rules::scrollHourIndex(722, 0), 721);
    EXPECT_EQ(Rules::scrollHourIndex(notANumber, 76), 0);
    EXPECT_EQ(Rules::scrollHourIndex(std::numeric_limits<double>::infinity(), 76), 0);
    // The result is capped at one million. Converting a double this large straight to an integer
    // type would be undefined behaviour.
    EXPECT_EQ(Rules::scrollHourIndex(1e300, 76), 1'000'000);
    // Without a topmost block the scale is not needed, and the default row is returned even for
    // zero.
    EXPECT_EQ(Rules::scrollHourIndex(std::nullopt, 0), 8);
    // A week with no days has no target, unlike a week of empty days, which gives row 8.
    EXPECT_FALSE(Rules::weekScrollTarget({}, 76));
}

// Steps follow the calendar, not a fixed number of seconds. From 7 March at 15:00 the next day is
// again 15:00, although only 23 hours pass. A month step into a shorter month stops at its last
// day, so 31 January leads to 28 February.
TEST(ArchiveCalendarRulesTest, StepsMoveByThePeriodsComponent) {
    const ZonedCalendar calendar = newYork();
    // period, from (month, day, hour), steps, expected (year, month, day, hour)
    struct Case {
        const char* name;
        ArchiveCalendarPeriod period;
        int year, month, day, hour;
        int steps;
        int toYear, toMonth, toDay, toHour;
    };
    const Case cases[] = {
        {"nextMonthFrom31January", ArchiveCalendarPeriod::month, 2026, 1, 31, 15, 1, 2026, 2, 28, 15},
        {"previousMonthFrom31January", ArchiveCalendarPeriod::month, 2026, 1, 31, 15, -1, 2025, 12, 31, 15},
        {"nextWeekKeepsWeekdayAndTime", ArchiveCalendarPeriod::week, 2026, 3, 4, 15, 1, 2026, 3, 11, 15},
        {"previousWeekAcrossTheYear", ArchiveCalendarPeriod::week, 2026, 1, 2, 8, -1, 2025, 12, 26, 8},
        {"nextDayAcrossTheSpringChange", ArchiveCalendarPeriod::day, 2026, 3, 7, 15, 1, 2026, 3, 8, 15},
        {"previousDayAcrossTheFallChange", ArchiveCalendarPeriod::day, 2026, 11, 2, 15, -1, 2026, 11, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto moved = movedByPeriod(wallTime(calendar, c.year, c.month, c.day, c.hour), c.period, c.steps,
                                         calendar);
        ASSERT_TRUE(moved);
        // The comparison uses wall-clock fields, including zero minutes and seconds, so a result
        // shifted by an hour at a clock change would fail.
        EXPECT_EQ(calendar.fields(*moved), (ZonedCalendar::Fields{c.toYear, c.toMonth, c.toDay, c.toHour, 0, 0}));
    }
    // A date that is not a number yields no value instead of a meaningless date.
    EXPECT_FALSE(movedByPeriod(Date{std::numeric_limits<double>::quiet_NaN()}, ArchiveCalendarPeriod::day, 1,
                               calendar));
}

TEST(ArchiveCalendarRulesTest, ButtonsAndSubtitlesFollowThePeriod) {
    // period, previous, next, subtitle
    struct Case {
        ArchiveCalendarPeriod period;
        const char* previous;
        const char* next;
        const char* subtitle;
    };
    const Case cases[] = {
        {ArchiveCalendarPeriod::month, "Previous month", "Next month", "Your meetings, day by day"},
        {ArchiveCalendarPeriod::week, "Previous week", "Next week", "Recordings throughout your week"},
        {ArchiveCalendarPeriod::day, "Previous day", "Next day", "Recordings throughout your day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.period)));
        EXPECT_EQ(Rules::previousLabel(c.period), c.previous);
        EXPECT_EQ(Rules::nextLabel(c.period), c.next);
        EXPECT_EQ(Rules::subtitle(c.period), c.subtitle);
        // The text form must read back to the same period, so toString and the parser have to be
        // changed together.
        EXPECT_EQ(parseArchiveCalendarPeriod(toString(c.period)), c.period);
    }
    // Parsing is case-sensitive: the capitalised form is refused.
    EXPECT_FALSE(parseArchiveCalendarPeriod("Month"));
    EXPECT_FALSE(parseArchiveCalendarPeriod(""));
}

// Zone and date stay the same for both locales, so differences in wording, order and spacing come
// from the locale alone. The en_US week range has thin spaces around its dash and the pt_PT one
// has none. The day titles leave out the year.
TEST(ArchiveCalendarRulesTest, TitlesFollowThePeriodAndTheLocale) {
    // locale, period, expected title for Wednesday 10 June 2026
    struct Case {
        const char* locale;
        ArchiveCalendarPeriod period;
        const char* title;
    };
    const Case cases[] = {
        {"en_US", ArchiveCalendarPeriod::month, "June 2026"},
        {"en_US", ArchiveCalendarPeriod::week, "Jun 7\u2009\u2013\u200913, 2026"},
        {"en_US", ArchiveCalendarPeriod::day, "Wednesday, June 10"},
        {"pt_PT", ArchiveCalendarPeriod::month, "junho de 2026"},
        {"pt_PT", ArchiveCalendarPeriod::week, "7\u2013"
                                               "13 de jun. de 2026"},
        {"pt_PT", ArchiveCalendarPeriod::day, "quarta-feira, 10 de junho"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::string(toString(c.period)));
        const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", c.locale);
        EXPECT_EQ(Rules::title(c.period, wallTime(calendar, 2026, 6, 10, 15), calendar), c.title);
    }
}

} // namespace
} // namespace mirvak
