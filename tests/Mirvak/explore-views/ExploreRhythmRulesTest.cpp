// The Rhythm page's rules as plain functions: the rebuild key and working
// hours, the texts and colours of the header, the day card and the tiles,
// and the colour scales of the per-day chart, the day grid and the heat map.

#include "Mirvak/explore-views/ExploreRhythmRules.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace mirvak::test {
namespace {

using Rules = ExploreRhythmRules;
using Scope = ExploreRhythm::Scope;
using Tint = ExploreRhythmRules::Tint;

// Dates here are built by adding multiples of this many seconds. That lands on midnight each time
// because both calendars of the fixture run in UTC, where no day is 23 or 25 hours long.
constexpr double day = 86400;
// Monday 3 March 2025, 00:00 UTC.
constexpr double monday = 1740960000;
// Wednesday 1 January 2025, 00:00 UTC.
constexpr double newYear = 1735689600;
// UTF-8 bytes of the minus sign U+2212. The texts for a falling average are compared with this
// character, so an ASCII hyphen would not match.
const std::string minus = "\xe2\x88\x92";

// Durations are in seconds. Meeting n starts at 09:00 plus n hours whatever the durations are, so
// three meetings start at 09:00, 10:00 and 11:00. The clock times hold only if start is a
// midnight. Ids count from m0.
ExploreRhythm::Day rhythmDay(double start, std::vector<double> durations = {}) {
    ExploreRhythm::Day result{Date{start}, {}};
    int n = 0;
    for (double duration : durations) {
        result.meetings.push_back({"m" + std::to_string(n), "Meeting " + std::to_string(n),
                                   Date{start + 9 * 3600 + n * 3600}, duration});
        ++n;
    }
    return result;
}

// Seven days without meetings. The period's end is exclusive: it is the midnight after Sunday, not
// Sunday itself. The figures are left at their defaults, so a case sets just those it is about.
ExploreRhythm week() {
    ExploreRhythm rhythm;
    rhythm.scope = Scope::week;
    rhythm.period = {Date{monday}, Date{monday + 7 * day}};
    for (int n = 0; n < 7; ++n) {
        rhythm.days.push_back(rhythmDay(monday + n * day));
    }
    return rhythm;
}

// Texts in British English (weeks from Monday) unless a case says otherwise.
class ExploreRhythmRulesTest : public testing::Test {
protected:
    // The default locale is pinned so that text formatted without an explicit locale does not
    // depend on the machine's settings.
    ExploreRhythmRulesTest() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // ICU's default locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    ~ExploreRhythmRulesTest() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous, status);
    }

    // Member initialisers run before the constructor body, so this reads the locale in force
    // before en_US replaces it. Read inside the body after setDefault, it would restore en_US
    // instead.
    icu::Locale previous = icu::Locale::getDefault();
    ZonedCalendar gb = ZonedCalendar::make("UTC", "en_GB");
    ZonedCalendar us = ZonedCalendar::make("UTC", "en_US");
    // Tuesday 4 March 2025, 09:30 UTC.
    Date now{monday + day + 9.5 * 3600};
};

TEST_F(ExploreRhythmRulesTest, StoredScopeReadsAsWeekUnlessARawValue) {
    EXPECT_EQ(Rules::scopeOrDefault(std::nullopt), Scope::week);
    EXPECT_EQ(Rules::scopeOrDefault("month"), Scope::month);
    EXPECT_EQ(Rules::scopeOrDefault("year"), Scope::year);
    // The match is case-sensitive: a capital letter is enough to fall back to week.
    EXPECT_EQ(Rules::scopeOrDefault("Month"), Scope::week);
    EXPECT_EQ(Rules::scopeOrDefault(""), Scope::week);
}

TEST_F(ExploreRhythmRulesTest, HoursOutOfOrderAreRepairedAndBoundTheSteppers) {
    struct Case {
        int start, end;
        Rules::Hours hours;
        std::pair<int, int> startRange, endRange;
    };
    // Hours in order pass through, clamped to 0 to 24. Otherwise each bound is drawn from the
    // other stored one: 20 and 8 give a start of 8 - 1 = 7 and an end of 20 + 1 = 21. The ranges
    // keep at least one hour between the two, so 9 to 18 lets the start go up to 17 and the end
    // down to 10.
    const Case cases[] = {
        {9, 18, {9, 18}, {0, 17}, {10, 24}},
        {20, 8, {7, 21}, {0, 20}, {8, 24}},
        {0, 24, {0, 24}, {0, 23}, {1, 24}},
        {23, 24, {23, 24}, {0, 23}, {24, 24}},
        {12, 12, {11, 13}, {0, 12}, {12, 24}},
        {-3, 40, {0, 24}, {0, 23}, {1, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "…" + std::to_string(c.end));
        const Rules::Hours hours = Rules::repairedHours(c.start, c.end);
        EXPECT_EQ(hours, c.hours);
        EXPECT_EQ(Rules::startRange(hours), c.startRange);
        EXPECT_EQ(Rules::endRange(hours), c.endRange);
    }
}

TEST_F(ExploreRhythmRulesTest, RebuildKeyJoinsScopeSnapshotSecondsAndHours) {
    // 2001-01-01 plus 756,000,000.5 seconds.
    const Date builtAt = Date::fromReferenceSeconds(756000000.5);
    EXPECT_EQ(Rules::rebuildKey(Scope::month, builtAt, {9, 18}), "month:756000000.5:9:18");
    // A whole number of seconds still prints with one decimal, as 10.0. The key is compared as
    // text, so its format matters.
    EXPECT_EQ(Rules::rebuildKey(Scope::week, Date::fromReferenceSeconds(10), {7, 21}), "week:10.0:7:21");
}

TEST_F(ExploreRhythmRulesTest, WorkingHoursTexts) {
    // The literal is split because a hex escape takes in all the hex digits that follow it:
    // written in one piece, the 18 would become part of the last escape.
    EXPECT_EQ(Rules::workingHoursTitle({9, 18}), "Working hours 9:00\xe2\x80\x93"
                                                 "18:00");
    EXPECT_EQ(Rules::startStepperLabel(0), "Start: 0:00");
    // The end of the day stays 24:00 and does not wrap to 0:00.
    EXPECT_EQ(Rules::endStepperLabel(24), "End: 24:00");
}

TEST_F(ExploreRhythmRulesTest, ComparisonWithThePreviousPeriod) {
    struct Case {
        Scope scope;
        double average;
        std::optional<double> previous;
        std::optional<Rules::Comparison> expected;
    };
    // Averages are in seconds. The arrow and colour need a change of more than a minute: 60 s
    // either way still counts as equal, 61 s does not. The text rounds to minutes, so -90 s reads
    // as 2 min, while a change of 30 s reads as <1 min and no change as 0 min. Without a previous
    // average there is no comparison at all.
    const Case cases[] = {
        {Scope::week, 630, 600, Rules::Comparison{"+<1 min vs last week", "equal", Tint::secondary}},
        {Scope::week, 661, 600, Rules::Comparison{"+1 min vs last week", "arrow.up.right", Tint::orange}},
        {Scope::week, 510, 600, Rules::Comparison{minus + "2 min vs last week", "arrow.down.right", Tint::green}},
        {Scope::week, 660, 600, Rules::Comparison{"+1 min vs last week", "equal", Tint::secondary}},
        {Scope::week, 540, 600, Rules::Comparison{minus + "1 min vs last week", "equal", Tint::secondary}},
        {Scope::month, 600, 600, Rules::Comparison{"+0 min vs last month", "equal", Tint::secondary}},
        {Scope::year, 3000, 1500, Rules::Comparison{"+25 min vs the year before", "arrow.up.right", Tint::orange}},
        {Scope::week, 600, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.average);
        ExploreRhythm rhythm = week();
        rhythm.scope = c.scope;
        rhythm.weekdayAverage = c.average;
        rhythm.previousWeekdayAverage = c.previous;
        EXPECT_EQ(Rules::comparison(rhythm), c.expected);
    }
}

TEST_F(ExploreRhythmRulesTest, PeriodLineEndsAtTodayWhileThePeriodRuns) {
    const ExploreRhythm rhythm = week();
    // On Tuesday the running week ends at that day. Once it is over, the line ends on 9 March, the
    // last day inside the period, and not on the exclusive end of 10 March.
    EXPECT_EQ(Rules::periodLine(rhythm, now, us), "Mar 3, 2025 \xe2\x80\x93 Mar 4, 2025");
    EXPECT_EQ(Rules::periodLine(rhythm, Date{monday + 30 * day}, us), "Mar 3, 2025 \xe2\x80\x93 Mar 9, 2025");
}

TEST_F(ExploreRhythmRulesTest, SelectedDayIsLookedUpByCalendarDayInTheScopesList) {
    ExploreRhythm rhythm = week();
    rhythm.year = {rhythmDay(newYear, {600})};
    const Date tuesdayNoon{monday + day + 12 * 3600};
    // A fatal check, since the next line dereferences the pointer.
    ASSERT_NE(Rules::selectedDay(rhythm, tuesdayNoon, gb), nullptr);
    EXPECT_EQ(Rules::selectedDay(rhythm, tuesdayNoon, gb)->day, Date{monday + day});
    EXPECT_EQ(Rules::selectedDay(rhythm, std::nullopt, gb), nullptr);
    EXPECT_EQ(Rules::selectedDay(rhythm, Date{newYear}, gb), nullptr);
    // The scope decides which list is searched. The same Tuesday is now missed because the year
    // list holds only 1 January.
    rhythm.scope = Scope::year;
    EXPECT_EQ(Rules::selectedDay(rhythm, tuesdayNoon, gb), nullptr);
    // The result points into the report's own list, so it lasts only as long as that list is
    // neither changed nor destroyed.
    EXPECT_EQ(Rules::selectedDay(rhythm, Date{newYear + 3600}, gb), &rhythm.year.front());
}

TEST_F(ExploreRhythmRulesTest, DayCardTexts) {
    EXPECT_EQ(Rules::daySubtitle(rhythmDay(monday)), "No meetings");
    EXPECT_EQ(Rules::daySubtitle(rhythmDay(monday, {2700})), "1 meeting \xc2\xb7 45 min");
    // 2700 + 1800 + 1800 = 6300 s, which is 1 h 45 min.
    EXPECT_EQ(Rules::daySubtitle(rhythmDay(monday, {2700, 1800, 1800})), "3 meetings \xc2\xb7 1 h 45 min");
    EXPECT_EQ(Rules::dayTitle(rhythmDay(monday), us), "Monday, March 3, 2025");
    const ExploreRhythm::Day day = rhythmDay(monday, {2700, 600});
    EXPECT_EQ(Rules::meetingDetail(day.meetings[1], gb), "10:00 \xc2\xb7 10 min");
    EXPECT_EQ(Rules::meetingIds(day), (std::vector<std::string>{"m0", "m1"}));
}

TEST_F(ExploreRhythmRulesTest, TimeTextIsTheShortTimeOfToday) {
    EXPECT_EQ(Rules::timeText(9.5, now, gb), "09:30");
    // Hours past 24 wrap round the clock: 33.25 - 24 = 9.25, a quarter past nine.
    EXPECT_EQ(Rules::timeText(33.25, now, gb), "09:15");
    EXPECT_EQ(Rules::timeText(14, now, gb), "14:00");
    const std::string us930 = Rules::timeText(9.5, now, us);
    // Only the two ends are compared, because the space before AM is an ordinary or a narrow
    // no-break one depending on the ICU release.
    EXPECT_EQ(us930.substr(0, 4), "9:30");
    EXPECT_EQ(us930.substr(us930.size() - 2), "AM");
}

TEST_F(ExploreRhythmRulesTest, FigureTiles) {
    // The edit changes a fresh empty week, and at is the position of the tile to compare. The
    // lambdas capture nothing, which is what lets them convert to a plain function pointer.
    struct Case {
        const char* name;
        void (*edit)(ExploreRhythm&);
        std::size_t at;
        Rules::Tile expected;
    };
    // Positions 0 to 6 are fixed. Tints follow the figures: a longest run of 3 turns its tile
    // orange where a run of 1 does not, and a single meeting outside working hours is enough.
    // Missing values show a dash. The free block is 46800 - 36000 = 10800 s, so 3 h.
    const Case cases[] = {
        {"count", [](ExploreRhythm& r) { r.meetingCount = 1234, r.totalSeconds = 5400; }, 0, {"Meetings", "1,234", "1 h 30 min in total", "calendar", Tint::secondary}},
        {"chain 1", [](ExploreRhythm& r) { r.longestChain = 1, r.backToBack = 3; }, 1, {"Back-to-back", "3", "Ten minutes or less between meetings", "arrow.right.to.line", Tint::secondary}},
        {"chain 3", [](ExploreRhythm& r) { r.longestChain = 3, r.backToBack = 4; }, 1, {"Back-to-back", "4", "Longest run: 3 in a row", "arrow.right.to.line", Tint::orange}},
        {"no after hours", [](ExploreRhythm& r) { r.afterHours = 0; }, 2, {"Outside working hours", "0", "Early, late or weekend meetings", "moon", Tint::secondary}},
        {"after hours", [](ExploreRhythm& r) { r.afterHours = 1; }, 2, {"Outside working hours", "1", "Early, late or weekend meetings", "moon", Tint::orange}},
        {"focus", [](ExploreRhythm& r) { r.focusSeconds = 7200; }, 3, {"Focus time available", "2 h", "Free stretches of an hour or more", "brain.head.profile", Tint::green}},
        {"no free block", [](ExploreRhythm&) {}, 4, {"Largest free block", "\xe2\x80\x94", std::nullopt, "rectangle.dashed", Tint::secondary}},
        {"free block",
         [](ExploreRhythm& r) { r.largestFreeBlock = ExploreRhythm::Interval{Date{monday + 36000}, Date{monday + 46800}}; },
         4,
         {"Largest free block", "3 h", "Monday, 3 Mar", "rectangle.dashed", Tint::secondary}},
        {"free weekdays", [](ExploreRhythm& r) { r.meetingFreeWeekdays = 2; }, 5, {"Meeting-free weekdays", "2", std::nullopt, "sun.max", Tint::secondary}},
        {"no talk share", [](ExploreRhythm&) {}, 6, {"Your talk share", "\xe2\x80\x94", "Of speaking time in transcribed meetings", "waveform", Tint::secondary}},
        {"talk share", [](ExploreRhythm& r) { r.yourTalkShare = 0.42; }, 6, {"Your talk share", "42%", "Of speaking time in transcribed meetings", "waveform", Tint::secondary}},
        {"typical start", [](ExploreRhythm& r) { r.averageStartHour = 9.5; }, 7, {"Typical start", "09:30", std::nullopt, "clock", Tint::secondary}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExploreRhythm rhythm = week();
        c.edit(rhythm);
        const std::vector<Rules::Tile> tiles = Rules::tiles(rhythm, now, gb);
        ASSERT_GT(tiles.size(), c.at);
        EXPECT_EQ(tiles[c.at], c.expected);
    }
    // Without an average start hour the eighth tile is left out, not shown with a dash. It comes
    // last, so the other positions do not move.
    EXPECT_EQ(Rules::tiles(week(), now, gb).size(), 7U);
}

TEST_F(ExploreRhythmRulesTest, WeekAxisNamesEveryDayAndMonthAxisEveryFifthDay) {
    EXPECT_EQ(Rules::axisLabels(week(), gb),
              (std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    ExploreRhythm month;
    month.scope = Scope::month;
    // March 2025: 31 days from Saturday the 1st.
    const double first = monday - 2 * day;
    for (int n = 0; n < 31; ++n) {
        month.days.push_back(rhythmDay(first + n * day));
    }
    const std::vector<std::string> labels = Rules::axisLabels(month, gb);
    // Days without a label keep an empty string, so there is one entry per day and the labels stay
    // in line with the bars.
    ASSERT_EQ(labels.size(), 31U);
    std::vector<std::string> shown;
    for (const std::string& label : labels) {
        if (!label.empty()) {
            shown.push_back(label);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "6", "11", "16", "21", "26", "31"}));
}

TEST_F(ExploreRhythmRulesTest, BarColoursAndTheAverageRule) {
    const Date tuesday{monday + day};
    const Date saturday{monday + 5 * day};
    struct Case {
        Date day;
        std::optional<Date> selected;
        Rules::BarColour expected;
    };
    // Weekend days stay grey even when selected. On weekdays the selection is matched by calendar
    // day, so a moment 5000 s into Tuesday still picks out Tuesday's bar.
    const Case cases[] = {
        {saturday, saturday, {Tint::secondary, 0.4}},
        {saturday, std::nullopt, {Tint::secondary, 0.4}},
        {tuesday, Date{tuesday.secondsSince1970 + 5000}, {Tint::accent, 1}},
        {tuesday, saturday, {Tint::accent, 0.75}},
        {tuesday, std::nullopt, {Tint::accent, 0.75}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::barColour(c.day, c.selected, gb), c.expected);
    }
    ExploreRhythm rhythm = week();
    EXPECT_EQ(Rules::averageRule(rhythm), std::nullopt);
    rhythm.weekdayAverage = 1800;
    // The average is stored in seconds but the rule is in minutes: 1800 / 60 = 30.
    EXPECT_EQ(Rules::averageRule(rhythm), 30.0);
}

TEST_F(ExploreRhythmRulesTest, AccessibleTableRangeAndValues) {
    const ExploreRhythm empty = week();
    // The maximum never falls below one minute, so a chart without meetings still has a range with
    // some length.
    EXPECT_EQ(Rules::chartRangeMaximum(empty.days), 1.0);
    EXPECT_EQ(Rules::chartRangeText(empty.days), "0 to 1 minutes");
    EXPECT_EQ(Rules::chartRangeMaximum({}), 1.0);
    // Part minutes are dropped, not rounded: 770 s is 12.83 minutes and reads as 12.
    EXPECT_EQ(Rules::minutesText(770.0 / 60), "12 minutes");
    ExploreRhythm busy = week();
    busy.days[2] = rhythmDay(monday + 2 * day, {2000, 820});
    EXPECT_EQ(Rules::chartRangeText(busy.days), "0 to 47 minutes");
    EXPECT_EQ(Rules::shortDate(Date{monday}, us), "Mar 3, 2025");
}

TEST_F(ExploreRhythmRulesTest, DayGridLeadMaximumAndLegend) {
    std::vector<ExploreRhythm::Day> year;
    for (int n = 0; n < 10; ++n) {
        year.push_back(rhythmDay(newYear + n * day));
    }
    // The lead is the number of blank cells before the first day. 1 January 2025 is a Wednesday,
    // so a week from Monday leaves two blanks and one from Sunday three.
    EXPECT_EQ(Rules::gridLead(year, gb), 2);
    EXPECT_EQ(Rules::gridLead(year, us), 3);
    EXPECT_EQ(Rules::gridLead({}, gb), 0);
    // No days at all and days without meetings give different texts: <1 min here, 0 min below.
    EXPECT_EQ(Rules::legendMore({}), "More (<1 min)");
    EXPECT_EQ(Rules::legendMore(year), "More (0 min)");
    year[4] = rhythmDay(newYear + 4 * day, {3600});
    EXPECT_EQ(Rules::gridMaximum(year), 3600);
    EXPECT_EQ(Rules::legendMore(year), "More (1 h)");
}

TEST_F(ExploreRhythmRulesTest, DayOpacityIsASquareRootScaleAndTheLegendLinear) {
    // Opacity runs from 0.25 to 1 over the square root of the share: 900 / 3600 = 0.25, its root
    // is 0.5, and 0.25 + 0.75 * 0.5 = 0.625.
    EXPECT_DOUBLE_EQ(*Rules::dayOpacity(900, 3600), 0.625);
    EXPECT_DOUBLE_EQ(*Rules::dayOpacity(3600, 3600), 1.0);
    EXPECT_EQ(Rules::dayOpacity(0, 3600), std::nullopt);
    // A maximum of zero also gives no opacity, where 0 / 0 would not be a number.
    EXPECT_EQ(Rules::dayOpacity(0, 0), std::nullopt);
    // The legend takes the share as it is, with no root: 0.25 + 0.75 * 0.25 = 0.4375.
    EXPECT_DOUBLE_EQ(Rules::legendOpacity(0.25), 0.4375);
    EXPECT_DOUBLE_EQ(Rules::legendOpacity(1), 1.0);
}

TEST_F(ExploreRhythmRulesTest, DayHelpText) {
    EXPECT_EQ(Rules::dayHelp(rhythmDay(monday, {2700}), us), "Mar 3, 2025: 1 meeting, 45 min");
    // Unlike the day card's subtitle, the help text spells out the zeros.
    EXPECT_EQ(Rules::dayHelp(rhythmDay(monday), us), "Mar 3, 2025: 0 meetings, 0 min");
}

TEST_F(ExploreRhythmRulesTest, HeatMapRowsStartAtTheFirstWeekday) {
    // Maps a line on screen to a row of the grid, where row 0 is Sunday. The second argument
    // counts weekdays from 1 for Sunday, so with 2 the top line is Monday's row 1 and the bottom
    // line wraps to row 0.
    EXPECT_EQ(Rules::heatRow(0, 2), 1);
    EXPECT_EQ(Rules::heatRow(6, 2), 0);
    EXPECT_EQ(Rules::heatRow(0, 1), 0);
    EXPECT_EQ(Rules::heatRow(6, 1), 6);
}

TEST_F(ExploreRhythmRulesTest, HeatMapShadesWeekdayWorkingHoursOfEmptyCells) {
    const Rules::Hours hours{9, 18};
    for (int row = 0; row < 7; ++row) {
        for (int hour = Rules::firstShownHour; hour <= Rules::lastShownHour; ++hour) {
            // Rows 1 to 5 are Monday to Friday. The end hour is exclusive: with work ending at 18,
            // the last shaded cell is the one that starts at 17.
            const bool working = row >= 1 && row <= 5 && hour >= 9 && hour <= 17;
            SCOPED_TRACE(std::to_string(row) + " " + std::to_string(hour));
            EXPECT_EQ(Rules::heatColour(0, 1, row, hour, hours),
                      (Rules::BarColour{Tint::secondary, working ? 0.16 : 0.06}));
        }
    }
    EXPECT_EQ(Rules::heatColour(30, 30, 0, 8, hours), (Rules::BarColour{Tint::accent, 1}));
    // This scale is linear, unlike the day grid's: 0.25 + 0.75 * 15 / 30 = 0.625.
    EXPECT_EQ(Rules::heatColour(15, 30, 3, 12, hours), (Rules::BarColour{Tint::accent, 0.625}));
    ExploreRhythm::Grid grid{};
    // An empty grid has a maximum of 1, so the scale never divides by zero.
    EXPECT_EQ(Rules::heatMaximum(grid), 1.0);
    grid[2][10] = 42;
    EXPECT_EQ(Rules::heatMaximum(grid), 42.0);
}

TEST_F(ExploreRhythmRulesTest, HeatMapTexts) {
    ExploreRhythm rhythm = week();
    EXPECT_EQ(Rules::heatSubtitle(rhythm, now, gb), "Average minutes in each hour \xc2\xb7 No meetings yet");
    // A slot's weekday counts from 1 for Sunday, so 3 is Tuesday. The row passed to heatHelp below
    // counts from 0, so there 1 is Monday.
    rhythm.busiestSlot = ExploreRhythm::Slot{3, 14};
    EXPECT_EQ(Rules::busiestText(*rhythm.busiestSlot, now, gb), "Busiest: Tuesday around 14:00");
    EXPECT_EQ(Rules::heatSubtitle(rhythm, now, gb),
              "Average minutes in each hour \xc2\xb7 Busiest: Tuesday around 14:00");
    // Here minutes are rounded, 12.5 up to 13, while minutesText drops the fraction.
    EXPECT_EQ(Rules::heatHelp(1, 9, 12.5, now, gb), "Monday 09:00: 13 min on average");
}

} // namespace
} // namespace mirvak::test
