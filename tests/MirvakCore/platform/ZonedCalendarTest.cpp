// The calendar's days, weeks and months in real zones and locales: clock
// changes that skip or repeat midnight, months that clamp, first weekdays,
// weekday names and zone names.
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// value() throws when the calendar has no such date, so a bad table row fails its test instead of
// going on with a wrong instant.
Date at(const ZonedCalendar& calendar, int year, int month, int day, int hour = 0) {
    return calendar.date(year, month, day, hour).value();
}

// An interval runs from the first moment of a day to the first moment of the next, so its length
// is 23, 24 or 25 hours around clock changes.
TEST(ZonedCalendarTest, DayIntervalsBeginAtTheFirstMomentOfTheDay) {
    // zone, day, expected length in hours, expected first hour on the clock
    struct Case {
        const char* name;
        const char* zone;
        int year, month, day;
        double hours;
        int firstHour;
    };
    // In Havana the clock jumps from 00:00 to 01:00 on 8 March, so that day starts at hour 1 and
    // has 23 hours. On 1 November it goes from 01:00 back to 00:00: the day must start at the
    // first midnight to have 25 hours, and 31 October must end there to keep its 24.
    const Case cases[] = {
        {"ordinary", "America/New_York", 2026, 6, 10, 24, 0},
        {"springForward", "America/New_York", 2026, 3, 8, 23, 0},
        {"fallBack", "America/New_York", 2026, 11, 1, 25, 0},
        {"midnightSkipped", "America/Havana", 2026, 3, 8, 23, 1},
        {"midnightRepeated", "America/Havana", 2026, 11, 1, 25, 0},
        {"dayBeforeRepeatedMidnight", "America/Havana", 2026, 10, 31, 24, 0},
        {"dayBeforeSkippedMidnight", "America/Havana", 2026, 3, 7, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZonedCalendar calendar = ZonedCalendar::make(c.zone, "en_US");
        // Noon is away from the clock changes in these rows, so the input itself is not ambiguous.
        const auto interval = calendar.dayInterval(at(calendar, c.year, c.month, c.day, 12));
        ASSERT_TRUE(interval);
        EXPECT_DOUBLE_EQ(interval->second.secondsSince1970 - interval->first.secondsSince1970, c.hours * 3600);
        const auto first = calendar.fields(interval->first);
        EXPECT_EQ(first->day, c.day);
        EXPECT_EQ(first->hour, c.firstHour);
        // The moment before the start is the day before's.
        const auto before = calendar.fields(Date{interval->first.secondsSince1970 - 1});
        // Tested as "another day" and not as day - 1, because 1 November follows the 31st.
        EXPECT_NE(before->day, c.day);
        const auto last = calendar.fields(Date{interval->second.secondsSince1970 - 1});
        EXPECT_EQ(last->day, c.day);
    }
    // A date that is not a number has no day, so the result is empty.
    EXPECT_FALSE(ZonedCalendar::make("UTC", "en_US").dayInterval(Date{std::nan("")}));
}

// A step moves the calendar date and keeps the clock hour; it does not add a fixed number of
// seconds. From 7 March 09:00 one day leads to 8 March 09:00, only 23 hours later, where adding 24
// hours would give 10:00.
TEST(ZonedCalendarTest, StepsKeepTheClockAndClampMonths) {
    const ZonedCalendar calendar = ZonedCalendar::make("America/New_York", "en_US");
    // name, from (y, m, d, h), months, weeks, days to add, expected (y, m, d, h)
    struct Case {
        const char* name;
        int year, month, day, hour;
        int months, weeks, days;
        int toYear, toMonth, toDay, toHour;
    };
    // One month after 31 January is cut to the last day of February, 28 in 2026 and 29 in 2028.
    // One month before it is 31 December of the previous year, which needs no cut.
    const Case cases[] = {
        {"monthFrom31January", 2026, 1, 31, 10, 1, 0, 0, 2026, 2, 28, 10},
        {"monthInALeapYear", 2028, 1, 31, 10, 1, 0, 0, 2028, 2, 29, 10},
        {"monthBackFrom31March", 2026, 3, 31, 10, -1, 0, 0, 2026, 2, 28, 10},
        {"monthBackFrom31January", 2026, 1, 31, 10, -1, 0, 0, 2025, 12, 31, 10},
        {"weekAcrossTheChange", 2026, 3, 5, 9, 0, 1, 0, 2026, 3, 12, 9},
        {"dayAcrossTheChange", 2026, 3, 7, 9, 0, 0, 1, 2026, 3, 8, 9},
        {"dayBackAcrossTheChange", 2026, 11, 2, 9, 0, 0, -1, 2026, 11, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Date date = at(calendar, c.year, c.month, c.day, c.hour);
        // Each row has a single step that is not zero, so a failure points at one of the three
        // functions.
        if (c.months != 0) {
            date = calendar.addingMonths(date, c.months).value();
        }
        if (c.weeks != 0) {
            date = calendar.addingWeeks(date, c.weeks).value();
        }
        if (c.days != 0) {
            date = calendar.addingDays(date, c.days).value();
        }
        EXPECT_EQ(calendar.fields(date), (ZonedCalendar::Fields{c.toYear, c.toMonth, c.toDay, c.toHour, 0, 0}));
    }
}

TEST(ZonedCalendarTest, LocalesChooseTheFirstWeekdayAndItsNames) {
    // locale, first weekday, Sunday's and Monday's short names, Monday's
    // full name
    struct Case {
        const char* locale;
        int firstWeekday;
        const char* sunday;
        const char* monday;
        const char* mondayInFull;
    };
    // Weekdays count from 1 for Sunday, so 2 means that weeks start on Monday.
    const Case cases[] = {
        {"en_US", 1, "Sun", "Mon", "Monday"},
        {"en_GB", 2, "Sun", "Mon", "Monday"},
        {"pt_PT", 1, "domingo", "segunda", "segunda-feira"},
        {"de_DE", 2, "So.", "Mo.", "Montag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The zone is the same for all rows, so differences come from the locale alone.
        const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", c.locale);
        EXPECT_EQ(calendar.firstWeekday(), c.firstWeekday);
        EXPECT_EQ(calendar.localeName(), c.locale);
        const std::vector<std::string> names = calendar.shortWeekdaySymbols();
        ASSERT_EQ(names.size(), 7u);
        // The lists begin with Sunday whatever the locale's first weekday is: en_GB starts its
        // week on Monday, yet index 0 is still "Sun".
        EXPECT_EQ(names[0], c.sunday);
        EXPECT_EQ(names[1], c.monday);
        const std::vector<std::string> fullNames = calendar.weekdaySymbols();
        ASSERT_EQ(fullNames.size(), 7u);
        EXPECT_EQ(fullNames[1], c.mondayInFull);
        // 10 June 2026 is a Wednesday. Its week begins on Sunday the 7th for en_US and pt_PT, and
        // on Monday the 8th for en_GB and de_DE.
        const auto week = calendar.weekInterval(at(calendar, 2026, 6, 10, 12));
        EXPECT_EQ(calendar.weekday(week->first), c.firstWeekday);
    }
}

TEST(ZonedCalendarTest, ZoneNamesFollowDaylightTime) {
    const ZonedCalendar newYork = ZonedCalendar::make("America/New_York", "en_US");
    // The generic name takes no date, as it covers both standard and daylight time; the
    // abbreviation below needs one.
    EXPECT_EQ(newYork.timeZoneShortGenericName(), "ET");
    // Either side of the spring change.
    const Date midnight = at(newYork, 2026, 3, 8, 0);
    EXPECT_EQ(newYork.timeZoneAbbreviation(midnight), "EST");
    // These are three elapsed hours, not a clock time: 02:00 jumps to 03:00 on this day, so the
    // clock then reads 04:00.
    EXPECT_EQ(newYork.timeZoneAbbreviation(Date{midnight.secondsSince1970 + 3 * 3600}), "EDT");
    EXPECT_EQ(newYork.timeZoneAbbreviation(Date{std::nan("")}), "");
    // A zone without a short generic name in the locale is named by its
    // identifier.
    const ZonedCalendar kolkata = ZonedCalendar::make("Asia/Kolkata", "en_US");
    const std::string name = kolkata.timeZoneShortGenericName();
    EXPECT_FALSE(name.empty());
}

TEST(ZonedCalendarTest, MonthsKnowTheirLength) {
    const ZonedCalendar calendar = ZonedCalendar::make("UTC", "en_US");
    const std::pair<int, int> cases[] = {{2, 28}, {4, 30}, {8, 31}};
    for (const auto& [month, days] : cases) {
        EXPECT_EQ(calendar.daysInMonth(at(calendar, 2026, month, 10)), days) << month;
    }
    // The last evening of February still belongs to the month; the same month of another year does
    // not.
    EXPECT_TRUE(calendar.isSameMonth(at(calendar, 2026, 2, 1), at(calendar, 2026, 2, 28, 23)));
    EXPECT_FALSE(calendar.isSameMonth(at(calendar, 2026, 2, 1), at(calendar, 2027, 2, 1)));
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

TEST(ZonedCalendarTest, WeekendDaysComeFromTheLocale) {
    // locale | zone | noon of each day from Sunday 8 March 2026 | weekend
    const struct {
        const char* locale;
        const char* zone;
        // Indexed by days after Sunday, so index 5 is Friday and 6 is Saturday.
        std::vector<bool> weekend; // Sunday ... Saturday
    } cases[] = {
        {"en_US", "America/New_York", {true, false, false, false, false, false, true}},
        {"he_IL", "Asia/Jerusalem", {false, false, false, false, false, true, true}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.locale);
        const ZonedCalendar calendar = ZonedCalendar::make(row.zone, row.locale);
        for (int day = 0; day < 7; ++day) {
            SCOPED_TRACE(day);
            // Days 8 to 14 March run from Sunday to Saturday. Noon is built in the row's own zone,
            // so the instant falls on the intended local day.
            EXPECT_EQ(calendar.isWeekend(calendar.date(2026, 3, 8 + day, 12).value()), row.weekend[day]);
        }
    }
    EXPECT_FALSE(ZonedCalendar::make("UTC", "en_US").isWeekend(Date{std::nan("")}));
}

TEST(ZonedCalendarTest, WallTimesWithMinutesOnClockChangeDays) {
    // Lisbon: 01:00 to 02:00 is skipped on 29 March 2026 and repeated on 25
    // October 2026.
    const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    // Lisbon is on UTC in winter and one hour ahead in summer. The skipped 01:30 gives the moment
    // of the jump, 01:00 UTC or 02:00 on the clock; the half hour is not carried over to 02:30.
    EXPECT_EQ(calendar.date(2026, 3, 29, 1, 30), Date::parseISO8601("2026-03-29T01:00:00Z"));
    EXPECT_EQ(calendar.date(2026, 3, 29, 2, 30), Date::parseISO8601("2026-03-29T01:30:00Z"));
    // 01:30 happens at 00:30 UTC and again at 01:30 UTC; the first is chosen.
    EXPECT_EQ(calendar.date(2026, 10, 25, 1, 30), Date::parseISO8601("2026-10-25T00:30:00Z"));
    EXPECT_EQ(calendar.date(2026, 1, 19, 10, 45), Date::parseISO8601("2026-01-19T10:45:00Z"));
    // Minutes outside 0 to 59 give no date; 10:60 does not roll over to 11:00.
    EXPECT_EQ(calendar.date(2026, 1, 19, 10, 60), std::nullopt);
    EXPECT_EQ(calendar.date(2026, 1, 19, 10, -1), std::nullopt);
}

TEST(ZonedCalendarTest, RepeatedWallTimesGiveTheFirstInstantAndHoursFollowTheClock) {
    // Lisbon, 25 October 2026: at 02:00 summer time the clock goes back to
    // 01:00, so 01:00 to 02:00 happens twice (from 00:00 UTC and from
    // 01:00 UTC).
    const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    EXPECT_EQ(calendar.date(2026, 10, 25, 1), Date::parseISO8601("2026-10-25T00:00:00Z"));
    // Only two clock hours after 01:00, but three hours of elapsed time, because the hour from
    // 01:00 is repeated.
    EXPECT_EQ(calendar.date(2026, 10, 25, 3), Date::parseISO8601("2026-10-25T03:00:00Z"));
    // The skipped 01:00 of 29 March gives the next valid time.
    EXPECT_EQ(calendar.date(2026, 3, 29, 1), Date::parseISO8601("2026-03-29T01:00:00Z"));

    // instant | the clock hour holding it
    const struct {
        const char* instant;
        const char* start;
        const char* end;
    } hours[] = {
        {"2026-10-25T00:30:00Z", "2026-10-25T00:00:00Z", "2026-10-25T01:00:00Z"}, // first 01:30
        {"2026-10-25T01:30:00Z", "2026-10-25T01:00:00Z", "2026-10-25T02:00:00Z"}, // second 01:30
        {"2026-03-29T01:15:00Z", "2026-03-29T01:00:00Z", "2026-03-29T02:00:00Z"}, // 02:15 after the jump
        {"2026-06-01T10:00:00Z", "2026-06-01T10:00:00Z", "2026-06-01T11:00:00Z"},
    };
    // The two passes through 01:00 to 02:00 are separate intervals of one hour each; merging them
    // would give a start of 00:00 UTC and an end of 02:00 UTC for both.
    for (const auto& row : hours) {
        SCOPED_TRACE(row.instant);
        const auto interval = calendar.hourInterval(Date::parseISO8601(row.instant));
        ASSERT_TRUE(interval);
        EXPECT_EQ(interval->first, Date::parseISO8601(row.start));
        EXPECT_EQ(interval->second, Date::parseISO8601(row.end));
    }
    // 10:59:59.75 must still fall in the hour from 10:00; rounding the seconds first would move it
    // to 11:00.
    const auto fraction = calendar.hourInterval(Date{Date::parseISO8601("2026-06-01T10:59:59Z").secondsSince1970 + 0.75});
    EXPECT_EQ(fraction->first, Date::parseISO8601("2026-06-01T10:00:00Z"));
    EXPECT_FALSE(calendar.hourInterval(Date{std::nan("")}));
}

// Weeks are counted on the calendar, not by elapsed time. Summer time starts on 29 March, so from
// 2 to 30 March only 671 hours pass, one short of four times 168, and the answer is still 4.
TEST(ZonedCalendarTest, WeeksBetweenCountsWholeWeeks) {
    const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    const Date monday = calendar.date(2026, 3, 2).value();
    // to | weeks
    const struct {
        int month, day;
        // 8 March is six days on and gives 0, the 9th gives 1. Earlier dates give negative counts:
        // 5 January is 56 days back, so -8.
        int weeks;
    } cases[] = {{3, 2, 0}, {3, 8, 0}, {3, 9, 1}, {3, 30, 4}, {2, 23, -1}, {1, 5, -8}};
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.month) + "-" + std::to_string(row.day));
        EXPECT_EQ(calendar.weeksBetween(monday, calendar.date(2026, row.month, row.day).value()), row.weeks);
    }
    EXPECT_FALSE(calendar.weeksBetween(monday, Date{std::nan("")}));
}

// The instants are local times in New York, where midnight is 05:00 UTC in winter and 04:00 UTC in
// summer. One second short of midnight on 15 February is not yet a month after 15 January.
TEST(ZonedCalendarTest, MonthsBetweenCountsWholeMonths) {
    const ZonedCalendar calendar = ZonedCalendar::make("America/New_York", "en_US");
    // from | to | months
    const struct {
        const char* from;
        const char* to;
        // The end of a month counts as in addingMonths: 31 January to 28 February is 1. To 31
        // March is 2, although the summer midnight comes an hour earlier in UTC.
        int months;
    } cases[] = {
        {"2026-01-15T05:00:00Z", "2026-02-15T05:00:00Z", 1},
        {"2026-01-15T05:00:00Z", "2026-02-15T04:59:59Z", 0},
        {"2026-01-31T05:00:00Z", "2026-02-28T05:00:00Z", 1},
        {"2026-01-31T05:00:00Z", "2026-03-31T04:00:00Z", 2},
        {"2024-05-15T04:00:00Z", "2026-05-15T04:00:00Z", 24},
        {"2026-05-15T04:00:00Z", "2026-02-15T05:00:00Z", -3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.from) + " to " + row.to);
        EXPECT_EQ(calendar.monthsBetween(Date::parseISO8601(row.from), Date::parseISO8601(row.to)), row.months);
    }
    EXPECT_FALSE(calendar.monthsBetween(Date{std::nan("")}, Date{0}));
}

// The number belongs to the local calendar date and changes at midnight, unlike the astronomical
// Julian date, which turns at noon UTC.
TEST(ZonedCalendarTest, JulianDaysStepAtLocalMidnight) {
    const ZonedCalendar calendar = ZonedCalendar::make("America/New_York", "en_US");
    // 2026-03-08 has 23 hours in New York; it begins at 05:00 UTC.
    const auto day = calendar.julianDay(Date::parseISO8601("2026-03-08T05:00:00Z"));
    ASSERT_TRUE(day);
    EXPECT_EQ(*day, 2461108) << "the Julian day number of 8 March 2026";
    EXPECT_EQ(calendar.julianDay(Date::parseISO8601("2026-03-08T04:59:59Z")), *day - 1);
    // 03:59:59 UTC is 23:59:59 in New York, still 8 March. One second later, 23 hours after the
    // day began, the number goes up.
    EXPECT_EQ(calendar.julianDay(Date::parseISO8601("2026-03-09T03:59:59Z")), *day);
    EXPECT_EQ(calendar.julianDay(Date::parseISO8601("2026-03-09T04:00:00Z")), *day + 1);
    // The same instant is already 9 March in UTC, so the zone decides the number.
    EXPECT_EQ(ZonedCalendar::gregorian("UTC").julianDay(Date::parseISO8601("2026-03-09T03:59:59Z")), *day + 1);
    EXPECT_FALSE(calendar.julianDay(Date{std::nan("")}));
}

} // namespace
} // namespace mirvak
