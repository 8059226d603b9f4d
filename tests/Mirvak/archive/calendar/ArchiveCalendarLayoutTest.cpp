// The calendar's arithmetic without a display: hour marks and heights of
// ordinary and clock-change days (midnights skipped and repeated
// included), blocks clipped to their day, overlap clusters and columns,
// week days, month grids, weekday symbols and month groups.
#include "Mirvak/archive/calendar/ArchiveCalendarLayout.h"
#include "tests/Mirvak/archive/calendar/ArchiveCalendarFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::calendarRow;
using test::wallTime;
using Layout = ArchiveCalendarLayout;

// A fixed zone and locale keep the results independent of the machine. New York changes its clocks
// in March and November, and en_US weeks begin on Sunday.
ZonedCalendar newYork() { return ZonedCalendar::make("America/New_York", "en_US"); }

// Keeps the order the layout left the events in, so comparing the result checks the sorting as
// well as the membership.
std::vector<std::string> ids(const std::vector<Layout::Event>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) {
        result.push_back(event.id());
    }
    return result;
}

// Lays out empty days of different lengths and checks that the bounds, the hour marks and the
// height all come from the elapsed seconds between two local day starts, not from a fixed 24
// hours.
TEST(ArchiveCalendarLayoutTest, HourMarksAndHeightFollowTheDaysLength) {
    // zone, date, hours from local midnight to the day's first moment,
    // expected length in seconds, expected marks
    struct Case {
        const char* name;
        const char* zone;
        int year, month, day;
        int firstHour;
        double length;
        // There is a mark at the start of each elapsed hour, also of a last one that is cut short:
        // 84600 seconds are 23.5 hours and give 24 marks, 88200 are 24.5 hours and give 25.
        std::size_t marks;
    };
    const Case cases[] = {
        {"ordinary", "America/New_York", 2026, 6, 10, 0, 86400, 24},
        {"clocksSpringForward", "America/New_York", 2026, 3, 8, 0, 82800, 23},
        {"clocksFallBack", "America/New_York", 2026, 11, 1, 0, 90000, 25},
        // Cuba moves its clocks at midnight: in March midnight never comes
        // and the day begins at 01:00; in November it comes twice and the
        // day begins at the first.
        {"midnightSkipped", "America/Havana", 2026, 3, 8, 1, 82800, 23},
        {"midnightRepeated", "America/Havana", 2026, 11, 1, 0, 90000, 25},
        // Lord Howe Island moves its clocks by half an hour.
        {"halfHourShorter", "Australia/Lord_Howe", 2026, 10, 4, 0, 84600, 24},
        {"halfHourLonger", "Australia/Lord_Howe", 2026, 4, 5, 0, 88200, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZonedCalendar calendar = ZonedCalendar::make(c.zone, "en_US");
        // Noon occurs exactly once on these dates, while midnight may be missing or come twice, so
        // it names the day without ambiguity.
        const Date noon = wallTime(calendar, c.year, c.month, c.day, 12);
        // The scale is 76 points per hour and the least block height 44; the same pair is used in
        // most layouts below, so an ordinary day is 24 × 76 = 1824 points high.
        const Layout::Day day = Layout::day(noon, {}, calendar, 76, 44);
        EXPECT_DOUBLE_EQ(day.length(), c.length);
        ASSERT_EQ(day.hourStarts.size(), c.marks);
        const auto first = calendar.fields(day.interval.first);
        ASSERT_TRUE(first);
        // The first moment is read back as wall time: in Havana on 8 March it is 01:00 and still
        // belongs to the 8th.
        EXPECT_EQ(first->day, c.day);
        EXPECT_EQ(first->hour, c.firstHour);
        EXPECT_EQ(first->minute, 0);
        // The day before ends where this one begins: no hour belongs to two days.
        const Layout::Day before = Layout::day(Date{noon.secondsSince1970 - 86400}, {}, calendar, 76, 44);
        // Noon less 86400 seconds still falls on the day before: at 11:00 when an hour was lost in
        // between, at 13:00 when one was gained.
        EXPECT_DOUBLE_EQ(before.interval.second.secondsSince1970, day.interval.first.secondsSince1970);
        // Marks are 3600 elapsed seconds apart, whatever the clock shows. On Lord Howe Island's
        // short day the third mark is 02:30 wall time, because 02:00 to 02:30 does not exist.
        for (std::size_t index = 0; index < day.hourStarts.size(); ++index) {
            EXPECT_DOUBLE_EQ(day.hourStarts[index].secondsSince1970,
                             day.interval.first.secondsSince1970 + 3600.0 * double(index));
        }
        // Height follows the length in proportion: 82800 seconds give 23 × 76 = 1748 points, 84600
        // give 1786.
        EXPECT_DOUBLE_EQ(day.height, 76 * c.length / 3600);
        EXPECT_TRUE(day.events.empty());
    }
}

// Zero, negative, NaN and fractions below 1 all end up as a scale of 1, so the height stays a
// positive 24 points and positions stay finite.
TEST(ArchiveCalendarLayoutTest, AScaleOfNoUsableSizeCountsAsOnePointPerHour) {
    const ZonedCalendar calendar = newYork();
    const std::vector<ArchiveEntry> rows = {calendarRow("A", wallTime(calendar, 2026, 6, 10, 10), 3600)};
    // The events of a day point at these shared rows, so the rows are kept alive for as long as
    // the layouts are examined.
    const SharedArchiveEntries shared = sharedArchiveEntries(rows);
    // name, points per hour
    const std::pair<const char*, double> cases[] = {
        {"zero", 0}, {"negative", -5}, {"notANumber", std::numeric_limits<double>::quiet_NaN()}, {"below1", 0.25}};
    for (const auto& [name, pointsPerHour] : cases) {
        SCOPED_TRACE(name);
        const Layout::Day day = Layout::day(rows[0].startedAt(), shared, calendar, pointsPerHour, 44);
        EXPECT_DOUBLE_EQ(day.height, 24);
        EXPECT_EQ(day.hourStarts.size(), 24u);
        ASSERT_EQ(day.events.size(), 1u);
        // The minimum height is capped at the day's own.
        EXPECT_DOUBLE_EQ(day.events[0].height, 24);
        // At one point per hour a 10:00 block would start at 10, but with a height of 24 it would
        // end at 34. It is moved up to 0 to stay inside the day.
        EXPECT_DOUBLE_EQ(day.events[0].y, 0);
    }
}

// A day takes in its first moment and leaves out the next day's, which decides the cases at
// midnight. A block is first clipped in time, then raised to the least height, then moved up if it
// would pass the day's end.
TEST(ArchiveCalendarLayoutTest, BlocksAreClippedToTheirDay) {
    const ZonedCalendar calendar = newYork();
    // name, meeting start (day, hour, minute), seconds, the day laid out,
    // expected clipped start (day, hour, minute), clipped seconds, y, height;
    // a day of -1 expects no block.
    struct Case {
        const char* name;
        int startDay, startHour, startMinute;
        double seconds;
        int layoutDay;
        int clippedDay, clippedHour, clippedMinute;
        double clippedSeconds, y, height;
    };
    // The 23:30 meeting of 5400 seconds keeps 1800 on its first day. Its place is 23.5 × 76 = 1786
    // and its height 38, raised to 44; that would end at 1830, past 1824, so y becomes 1780. The
    // other 3600 seconds open the next day at 0 with 76 points. The three-day meeting covers the
    // 10th completely: 86400 seconds and 1824 points.
    const Case cases[] = {
        {"zeroLength", 10, 10, 0, 0, 10, 10, 10, 0, 0, 760, 44},
        {"overnightFirstDayMovedUp", 10, 23, 30, 5400, 10, 10, 23, 30, 1800, 1780, 44},
        {"overnightSecondDay", 10, 23, 30, 5400, 11, 11, 0, 0, 3600, 0, 76},
        {"endsAtMidnightNotNextDay", 10, 23, 0, 3600, 11, -1, 0, 0, 0, 0, 0},
        {"endsAtMidnightOnItsDay", 10, 23, 0, 3600, 10, 10, 23, 0, 3600, 1748, 76},
        {"zeroLengthAtMidnightOnTheNewDay", 11, 0, 0, 0, 11, 11, 0, 0, 0, 0, 44},
        {"zeroLengthAtMidnightNotTheDayBefore", 11, 0, 0, 0, 10, -1, 0, 0, 0, 0, 0},
        {"notANumberLengthAsZero", 10, 9, 0, std::numeric_limits<double>::quiet_NaN(), 10, 10, 9, 0, 0, 684, 44},
        {"longerThanTheDay", 9, 12, 0, 3 * 86400, 10, 10, 0, 0, 86400, 0, 1824},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ArchiveEntry> rows = {
            calendarRow("M", wallTime(calendar, 2026, 6, c.startDay, c.startHour, c.startMinute), c.seconds)};
        const SharedArchiveEntries shared = sharedArchiveEntries(rows);
        // The day is asked for by a moment in the afternoon; the layout finds the day's bounds
        // itself.
        const Layout::Day day = Layout::day(wallTime(calendar, 2026, 6, c.layoutDay, 15), shared, calendar, 76, 44);
        if (c.clippedDay < 0) {
            EXPECT_TRUE(day.events.empty());
            // entries() has to agree with day() about which rows touch the day, so a row without a
            // block is not listed there either.
            EXPECT_TRUE(Layout::entries(wallTime(calendar, 2026, 6, c.layoutDay, 15), shared, calendar).empty());
            continue;
        }
        ASSERT_EQ(day.events.size(), 1u);
        const Layout::Event& event = day.events[0];
        // Compared as pointers: the event refers to the shared row itself and holds no copy, so it
        // is valid only while that row lives.
        EXPECT_EQ(event.entry, shared[0].get());
        EXPECT_DOUBLE_EQ(event.clippedStart.secondsSince1970,
                         wallTime(calendar, 2026, 6, c.clippedDay, c.clippedHour, c.clippedMinute).secondsSince1970);
        EXPECT_DOUBLE_EQ(event.clippedDuration, c.clippedSeconds);
        EXPECT_DOUBLE_EQ(event.y, c.y);
        EXPECT_DOUBLE_EQ(event.height, c.height);
        // Holds also for raised blocks, such as the one at 1780 with 44 points, which ends exactly
        // at 1824.
        EXPECT_LE(event.y + event.height, day.height);
        EXPECT_EQ(event.column, 0);
        EXPECT_EQ(event.columnCount, 1);
    }
}

TEST(ArchiveCalendarLayoutTest, BlocksOnAClockChangeDayFollowElapsedTime) {
    // On the day that loses an hour, 10:00 is nine elapsed hours after
    // midnight; on the day that gains one it is eleven.
    const ZonedCalendar calendar = newYork();
    // The expected places are 684 in March and 836 in November; on an ordinary day 10:00 would lie
    // at 760.
    const std::pair<int, double> cases[] = {{3, 9 * 76.0}, {11, 11 * 76.0}};
    for (const auto& [month, y] : cases) {
        SCOPED_TRACE(month);
        // In 2026 New York changes its clocks on 8 March and 1 November.
        const int dayOfMonth = month == 3 ? 8 : 1;
        const std::vector<ArchiveEntry> rows = {
            calendarRow("M", wallTime(calendar, 2026, month, dayOfMonth, 10), 1800)};
        const SharedArchiveEntries shared = sharedArchiveEntries(rows);
        const Layout::Day day = Layout::day(rows[0].startedAt(), shared, calendar, 76, 44);
        ASSERT_EQ(day.events.size(), 1u);
        EXPECT_DOUBLE_EQ(day.events[0].y, y);
    }
}

// Overlap is judged on y and height after raising and moving, so two meetings that do not meet in
// time can still need two columns. Events come out by start, and equal starts by identifier.
TEST(ArchiveCalendarLayoutTest, ColumnsComeFromTheDrawnBlocks) {
    const ZonedCalendar calendar = newYork();
    const auto at = [&](int hour, int minute) { return wallTime(calendar, 2026, 6, 10, hour, minute); };
    // name, rows (id, hour, minute, seconds) in input order, expected ids in
    // layout order with their columns and column counts
    struct Row {
        const char* id;
        int hour, minute;
        double seconds;
    };
    struct Placed {
        const char* id;
        int column, columnCount;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<Placed> placed;
    };
    // Blocks that only touch do not overlap: E ends at 836, where L begins. P is drawn from 684 to
    // 728 and Q from about 709, so they share a cluster. C at 11:15 takes column 0 again because A
    // ended at 11:00, yet it still counts two columns, since B runs on to 11:30 and keeps the
    // cluster open.
    const Case cases[] = {
        {"sameStartSmallerIdFirst", {{"B", 10, 0, 3600}, {"A", 10, 0, 3600}}, {{"A", 0, 2}, {"B", 1, 2}}},
        {"touchingBlocksApart", {{"L", 11, 0, 3600}, {"E", 10, 0, 3600}}, {{"E", 0, 1}, {"L", 0, 1}}},
        // Ten-minute meetings ten minutes apart overlap once raised to 44 points.
        {"raisedBlocksOverlap", {{"P", 9, 0, 600}, {"Q", 9, 20, 600}}, {{"P", 0, 2}, {"Q", 1, 2}}},
        {"threeAtTenSideBySide",
         {{"C", 10, 0, 3600}, {"A", 10, 0, 3600}, {"B", 10, 0, 3600}, {"D", 14, 0, 600}},
         {{"A", 0, 3}, {"B", 1, 3}, {"C", 2, 3}, {"D", 0, 1}}},
        {"freedColumnReused",
         {{"A", 10, 0, 3600}, {"B", 10, 30, 3600}, {"C", 11, 15, 3600}},
         {{"A", 0, 2}, {"B", 1, 2}, {"C", 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ArchiveEntry> rows;
        for (const Row& row : c.rows) {
            rows.push_back(calendarRow(row.id, at(row.hour, row.minute), row.seconds));
        }
        const SharedArchiveEntries shared = sharedArchiveEntries(rows);
        // Noon only names the day here; no block depends on it.
        const Layout::Day day = Layout::day(at(12, 0), shared, calendar, 76, 44);
        // Checked fatally, because the loop indexes the events by the expected list.
        ASSERT_EQ(day.events.size(), c.placed.size());
        for (std::size_t index = 0; index < c.placed.size(); ++index) {
            SCOPED_TRACE(c.placed[index].id);
            EXPECT_EQ(day.events[index].id(), c.placed[index].id);
            EXPECT_EQ(day.events[index].column, c.placed[index].column);
            EXPECT_EQ(day.events[index].columnCount, c.placed[index].columnCount);
        }
    }
}

// Hands assignColumns finished places directly. The rows share one start and have no length, so
// the clusters can come only from y and height.
TEST(ArchiveCalendarLayoutTest, AClusterCountsTheColumnsItOpened) {
    // Blocks A 0–100, B 50–150, C 120–200 points: C fits under A.
    const std::vector<ArchiveEntry> rows = {calendarRow("A", Date{0}, 0), calendarRow("B", Date{0}, 0),
                                            calendarRow("C", Date{0}, 0), calendarRow("D", Date{0}, 0)};
    std::vector<Layout::Event> events(4);
    // Each pair is y and height. C ends at 120 + 80 = 200, exactly where D begins, so D touches
    // the cluster without joining it.
    const double spans[][2] = {{0, 100}, {50, 100}, {120, 80}, {200, 10}};
    for (std::size_t index = 0; index < events.size(); ++index) {
        // The event keeps a bare pointer into rows, which stays valid because that vector is const
        // and never grows.
        events[index].entry = &rows[index];
        events[index].y = spans[index][0];
        events[index].height = spans[index][1];
    }
    Layout::assignColumns(events);
    EXPECT_EQ(ids(events), (std::vector<std::string>{"A", "B", "C", "D"}));
    const int columns[] = {0, 1, 0, 0};
    // A, B and C form one cluster of three events, but at most two stand side by side, so the
    // count is 2 and not 3. D starts over with 1.
    const int counts[] = {2, 2, 2, 1};
    for (std::size_t index = 0; index < events.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(events[index].column, columns[index]);
        EXPECT_EQ(events[index].columnCount, counts[index]);
    }
}

// A week is found from a moment within it and the locale's first weekday, and has seven local days
// even where one is shorter, longer or without a midnight.
TEST(ArchiveCalendarLayoutTest, WeekDaysStartOnTheLocalesFirstWeekday) {
    // locale, zone, a day of the week, the week's first day expected
    struct Case {
        const char* name;
        const char* locale;
        const char* zone;
        int year, month, day;
        int firstYear, firstMonth, firstDay;
    };
    // 1 January 2027 is a Friday, so its Monday week begins on 28 December 2026. The Havana weeks
    // begin on the very day the clocks change.
    const Case cases[] = {
        {"sundayFirst", "en_US", "America/New_York", 2026, 6, 10, 2026, 6, 7},
        {"mondayFirst", "en_GB", "Europe/London", 2026, 6, 10, 2026, 6, 8},
        {"acrossTheSpringChange", "en_US", "America/New_York", 2026, 3, 11, 2026, 3, 8},
        {"acrossTheYear", "en_GB", "Europe/London", 2027, 1, 1, 2026, 12, 28},
        {"repeatedMidnight", "en_US", "America/Havana", 2026, 11, 4, 2026, 11, 1},
        {"skippedMidnight", "en_US", "America/Havana", 2026, 3, 10, 2026, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZonedCalendar calendar = ZonedCalendar::make(c.zone, c.locale);
        const std::vector<Date> days = Layout::weekDays(wallTime(calendar, c.year, c.month, c.day, 15), calendar);
        ASSERT_EQ(days.size(), 7u);
        // Noon is used for the expected day because wallTime fails on an hour that does not exist,
        // as midnight on 8 March in Havana.
        const Date first = wallTime(calendar, c.firstYear, c.firstMonth, c.firstDay, 12);
        for (std::size_t index = 0; index < days.size(); ++index) {
            SCOPED_TRACE(index);
            // The days are compared by calendar steps. Adding 86400 seconds would not do: from
            // Havana's 01:00 on 8 March it leads to 01:00 on the 9th, an hour after that day
            // began.
            EXPECT_TRUE(calendar.isSameDay(days[index], calendar.addingDays(first, int(index)).value()));
            // Every day is given by its first moment.
            EXPECT_DOUBLE_EQ(days[index].secondsSince1970, calendar.startOfDay(days[index])->secondsSince1970);
        }
    }
}

// The grid is the month filled up to whole weeks at both ends, so the number of rows varies
// between four and six in these cases.
TEST(ArchiveCalendarLayoutTest, MonthGridsAreWholeWeeks) {
    // locale, month, expected cells, leading days, first cell (month, day)
    struct Case {
        const char* name;
        const char* locale;
        int year, month;
        std::size_t cells;
        int firstMonth, firstDay;
    };
    // August 2026 begins on a Saturday: six leading days and 31 of its own make 37, rounded up to
    // 42 cells from 26 July. February 2026 begins on a Sunday and fills 28 cells with no other
    // month's days.
    const Case cases[] = {
        {"februaryFromTheFirstWeekday", "en_US", 2026, 2, 28, 2, 1},
        {"thirtyDaysFromMonday", "en_US", 2026, 6, 35, 5, 31},
        {"thirtyOneFromTheLastWeekday", "en_US", 2026, 8, 42, 7, 26},
        {"mondayWeeksFebruary2021", "en_GB", 2021, 2, 28, 2, 1},
        {"mondayWeeksFromSunday", "en_GB", 2026, 3, 42, 2, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zone stays the same throughout; the locale alone changes the first weekday.
        const ZonedCalendar calendar = ZonedCalendar::make("America/New_York", c.locale);
        const std::vector<Date> days = Layout::monthGridDays(wallTime(calendar, c.year, c.month, 15, 9), calendar);
        ASSERT_EQ(days.size(), c.cells);
        const auto first = calendar.fields(days.front());
        EXPECT_EQ(first->month, c.firstMonth);
        EXPECT_EQ(first->day, c.firstDay);
        EXPECT_EQ(calendar.weekday(days.front()), calendar.firstWeekday());
        for (std::size_t index = 1; index < days.size(); ++index) {
            // Counts calendar days, not seconds. The grid of March 2026 contains 8 March, which
            // lasts 23 hours and must still be one step.
            EXPECT_EQ(calendar.daysBetween(days[index - 1], days[index]), 1) << index;
        }
    }
}

TEST(ArchiveCalendarLayoutTest, WeekdaySymbolsBeginOnTheFirstWeekday) {
    // locale, expected symbols
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"en_US", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
        {"en_GB", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
    };
    for (const auto& [locale, symbols] : cases) {
        SCOPED_TRACE(locale);
        const ZonedCalendar calendar = ZonedCalendar::make("Europe/London", locale);
        // The order comes from the calendar's locale; both cases use the same zone, and the same
        // seven names are only rotated.
        EXPECT_EQ(Layout::weekdaySymbols(calendar), symbols);
    }
}

TEST(ArchiveCalendarLayoutTest, MonthGroupsListEveryRowUnderEachDayItTouches) {
    const ZonedCalendar calendar = newYork();
    const auto at = [&](int month, int day, int hour) { return wallTime(calendar, 2026, month, day, hour); };
    // The June grid runs from 31 May to 4 July, so the rows on 30 May and 5 July fall just
    // outside. "overnight" runs from 22:00 to 02:00 and touches two days. "aaEarly" has the same
    // start but comes last in the input, so its place shows the order by identifier.
    const std::vector<ArchiveEntry> rows = {
        calendarRow("overnight", at(6, 10, 22), 4 * 3600),
        calendarRow("beforeTheGrid", at(5, 30, 9), 3600),
        calendarRow("afterTheGrid", at(7, 5, 9), 3600),
        calendarRow("leadingDay", at(5, 31, 9), 3600),
        calendarRow("trailingDay", at(7, 4, 20), 3600),
        calendarRow("midnightZeroLength", at(6, 12, 0), 0),
        calendarRow("endsAtMidnight", at(6, 14, 23), 3600),
        calendarRow("noStart", Date{std::numeric_limits<double>::quiet_NaN()}, 60),
        calendarRow("aaEarly", at(6, 10, 22), 600),
    };
    const SharedArchiveEntries shared = sharedArchiveEntries(rows);
    const std::vector<ArchiveDayGroup> groups = Layout::monthGroups(shared, at(6, 20, 12), calendar);
    ASSERT_EQ(groups.size(), 35u);
    // Gathers the names under one date and also checks that the group carries the first moment of
    // its day. A missing group would give an empty list, which is why the number of groups is
    // checked before.
    const auto namesOn = [&](int month, int day) {
        std::vector<std::string> names;
        for (const ArchiveDayGroup& group : groups) {
            if (calendar.isSameDay(group.day, at(month, day, 12))) {
                EXPECT_DOUBLE_EQ(group.day.secondsSince1970, at(month, day, 0).secondsSince1970);
                for (const ArchiveEntry* entry : group.entries) {
                    names.push_back(entry->id());
                }
            }
        }
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(namesOn(6, 10), (Names{"aaEarly", "overnight"}));
    EXPECT_EQ(namesOn(6, 11), (Names{"overnight"}));
    EXPECT_EQ(namesOn(5, 31), (Names{"leadingDay"}));
    EXPECT_EQ(namesOn(7, 4), (Names{"trailingDay"}));
    EXPECT_EQ(namesOn(6, 12), (Names{"midnightZeroLength"}));
    EXPECT_EQ(namesOn(6, 11).size(), 1u) << "the zero-length meeting at midnight is not the day before's";
    EXPECT_EQ(namesOn(6, 14), (Names{"endsAtMidnight"}));
    EXPECT_EQ(namesOn(6, 15), Names{});
    // The sum finds rows placed under dates not asked for above: two on 10 June, one on the 11th,
    // and one each for 31 May, 4 July, 12 June and 14 June make 7.
    std::size_t listed = 0;
    for (const ArchiveDayGroup& group : groups) {
        listed += group.entries.size();
    }
    EXPECT_EQ(listed, 7u) << "rows outside the grid and without a start are listed nowhere";
}

TEST(ArchiveCalendarLayoutTest, MonthGroupsAcrossAClockChangeKeepEachDayWhole) {
    // The night of the November change: a meeting in the repeated hour
    // belongs to one day only.
    // Weeks from Monday, so that the November grid begins in October.
    const ZonedCalendar calendar = ZonedCalendar::make("America/Havana", "en_GB");
    const Date firstMidnight = wallTime(calendar, 2026, 11, 1, 0);
    const std::vector<ArchiveEntry> rows = {calendarRow("repeatedHour", Date{firstMidnight.secondsSince1970 + 1800}, 600),
                                            calendarRow("saturdayNight", wallTime(calendar, 2026, 10, 31, 23), 1800)};
    const SharedArchiveEntries shared = sharedArchiveEntries(rows);
    const std::vector<ArchiveDayGroup> groups =
        Layout::monthGroups(shared, wallTime(calendar, 2026, 11, 12, 12), calendar);
    // 1 November 2026 is a Sunday, so weeks from Monday put six October days first; 6 + 30 = 36 is
    // filled up to 42.
    ASSERT_EQ(groups.size(), 42u);
    int placed = 0;
    for (const ArchiveDayGroup& group : groups) {
        for (const ArchiveEntry* entry : group.entries) {
            ++placed;
            const auto day = calendar.fields(group.day);
            // The equality works both ways: the meeting in the repeated hour must be under 1
            // November, and the one of Saturday night must not be.
            EXPECT_EQ(day->month == 11 && day->day == 1, entry->id() == "repeatedHour") << entry->id();
        }
    }
    // Two rows placed twice in all means that neither was listed under a second day.
    EXPECT_EQ(placed, 2);
}

} // namespace
} // namespace mirvak
