// The meeting rhythm in Lisbon with injected `now`: after hours, back-to-back
// runs, free time, the hour-of-week grid, period edges, talk share, the year
// and the damaged durations that must not hang the build. Until the spring
// change on 29 March, Lisbon's clock is UTC, so the instants below read as
// local times.
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/MeetingRhythm.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Scope = ExploreRhythm::Scope;

// The instants passed in end in Z, so they are UTC and do not depend on the machine's zone.
Date at(const char* iso) { return Date::parseISO8601(iso); }

// One utterance by length and speaker. It has no start time, because meeting() lays the utterances
// end to end.
struct Spoken {
    double seconds;
    bool mine;
};

// Builds a meeting whose duration is independent of its utterances, so a row can pass a negative
// or infinite length. The static counter keeps ids distinct across all tests in the process. The
// browser suffix in the title is there for the build to strip; the period test expects plain
// "Sync".
ExploreMeeting meeting(const char* start, double duration, std::vector<Spoken> spoken = {}) {
    static int next = 0;
    ExploreMeeting result;
    result.id = "m" + std::to_string(next++);
    result.title = "Sync - Google Chrome";
    result.startedAt = at(start);
    result.duration = duration;
    double offset = 0;
    for (const Spoken& line : spoken) {
        // Spoken lengths of 30 and 10 become 0 to 30 and 30 to 40. The id uses the whole seconds
        // of the offset, so ids stay distinct within a meeting only while each line lasts at least
        // a second.
        result.utterances.push_back({"u" + std::to_string(int(offset)), "mic", offset, offset + line.seconds, "hi",
                                     line.mine ? "You" : "Speaker 2", line.mine});
        offset += line.seconds;
    }
    return result;
}

class MeetingRhythmTest : public ::testing::Test {
protected:
    // Runs the whole path from corpus to rhythm with working hours of 9 to 18 in the calendar's
    // zone. Meetings need no sorting by the caller: one tie row below passes the later one first.
    ExploreRhythm build(std::vector<ExploreMeeting> meetings, const char* now, Scope scope = Scope::week) {
        return MeetingRhythm::build(ExploreCorpus::of(std::move(meetings), {}), scope, at(now), calendar, {9, 18});
    }

    // Deliberately a different zone from the calendar's. Code that read the machine's local time
    // would see 09:00 in Lisbon as the middle of the night and fail the hour checks. Declared
    // first, it is in force before the calendar is made and until after that is destroyed.
    test::ScopedTimeZone machine{"America/Los_Angeles"};
    // The week is expected to begin on Monday, as the period test shows with 9 March, while
    // weekday numbers still count from Sunday as 1.
    ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
};

// Wednesday 11 March 2026, 15:00.
constexpr const char* wednesday = "2026-03-11T15:00:00Z";

TEST_F(MeetingRhythmTest, AfterHours) {
    // name | start | duration | counts after hours
    const struct {
        const char* name;
        const char* start;
        double duration;
        std::int64_t afterHours;
    } cases[] = {
        {"starts 08:59", "2026-03-10T08:59:00Z", 31 * 60, 1},
        {"ends 18:00", "2026-03-10T17:00:00Z", 3600, 0},
        {"ends 18:01", "2026-03-10T17:30:00Z", 31 * 60, 1},
        {"a Saturday", "2026-03-07T11:00:00Z", 3600, 1},
        {"17:00 to 01:00 the next day", "2026-03-09T17:00:00Z", 8 * 3600, 1},
        {"09:00 to 18:00", "2026-03-10T09:00:00Z", 9 * 3600, 0},
        {"18:00:59 end is 18:00", "2026-03-10T17:00:00Z", 3659, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Month scope is needed for the Saturday row: 7 March lies before the week of 9 to 15
        // March, so in week scope the meeting would not be counted at all. The end is judged by
        // whole minutes: 17:00 plus 3,659 seconds is 18:00:59 and still passes as 18:00. The
        // overnight row ends at hour 1, which is below 18, so comparing hours alone without the
        // date would miss it.
        const ExploreRhythm rhythm = build({meeting(row.start, row.duration)}, wednesday, Scope::month);
        EXPECT_EQ(rhythm.meetingCount, 1);
        EXPECT_EQ(rhythm.afterHours, row.afterHours);
    }
}

TEST_F(MeetingRhythmTest, BackToBackRunsStayInsideADay) {
    // name | meetings (start, duration) | backToBack | longestChain
    const struct {
        const char* name;
        std::vector<std::pair<const char*, double>> meetings;
        std::int64_t backToBack;
        std::int64_t longestChain;
    } cases[] = {
        {"three with 10-minute gaps",
         {{"2026-03-10T10:00:00Z", 1800}, {"2026-03-10T10:40:00Z", 1800}, {"2026-03-10T11:20:00Z", 1800}},
         2,
         3},
        {"a 601-second gap", {{"2026-03-10T10:00:00Z", 1800}, {"2026-03-10T10:40:01Z", 1800}}, 0, 0},
        {"an overlap", {{"2026-03-10T10:00:00Z", 3600}, {"2026-03-10T10:30:00Z", 1800}}, 1, 2},
        {"a run broken, then another",
         {{"2026-03-10T09:00:00Z", 600},
          {"2026-03-10T09:10:00Z", 600},
          {"2026-03-10T12:00:00Z", 600},
          {"2026-03-10T12:10:00Z", 600}},
         2,
         2},
        {"no pair across midnight", {{"2026-03-09T23:00:00Z", 3300}, {"2026-03-10T00:00:00Z", 1800}}, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<ExploreMeeting> meetings;
        for (const auto& [start, duration] : row.meetings) {
            meetings.push_back(meeting(start, duration));
        }
        const ExploreRhythm rhythm = build(meetings, wednesday);
        // Counts pairs of neighbours, so three meetings in a row give 2. A gap of 600 seconds
        // still links two meetings and 601 does not; an overlap links them as well. Two separate
        // runs add up: one pair each gives 2.
        EXPECT_EQ(rhythm.backToBack, row.backToBack);
        // Counts meetings, not pairs, and is 0 rather than 1 when nothing is linked. In the
        // midnight row the gap is only five minutes, 23:55 to 00:00, so the change of day alone
        // breaks the run.
        EXPECT_EQ(rhythm.longestChain, row.longestChain);
    }
}

TEST_F(MeetingRhythmTest, FreeTimeInsideWorkingHours) {
    // name | the only meeting | now | focus seconds | largest free block
    const struct {
        const char* name;
        const char* start;
        double duration;
        const char* now;
        double focus;
        std::optional<std::pair<const char*, const char*>> largest;
    } cases[] = {
        // Wednesday's working hours have not begun at 08:00.
        {"a noon meeting", "2026-03-10T12:00:00Z", 3600, "2026-03-11T08:00:00Z", 28'800,
         std::pair{"2026-03-10T13:00:00Z", "2026-03-10T18:00:00Z"}},
        {"exactly an hour counts; the earlier of equals stays", "2026-03-10T10:00:00Z", 7 * 3600,
         "2026-03-11T08:00:00Z", 7'200, std::pair{"2026-03-10T09:00:00Z", "2026-03-10T10:00:00Z"}},
        {"3,599 seconds do not", "2026-03-10T09:59:59Z", 7 * 3600 + 1, "2026-03-11T08:00:00Z", 3'600,
         std::pair{"2026-03-10T17:00:00Z", "2026-03-10T18:00:00Z"}},
        {"today stops at now", "2026-03-10T09:00:00Z", 9 * 3600, "2026-03-11T12:30:00Z", 12'600,
         std::pair{"2026-03-11T09:00:00Z", "2026-03-11T12:30:00Z"}},
        {"a meeting before work only pushes the cursor", "2026-03-10T08:00:00Z", 2 * 3600,
         "2026-03-11T08:00:00Z", 28'800, std::pair{"2026-03-10T10:00:00Z", "2026-03-10T18:00:00Z"}},
        {"a Saturday gives none", "2026-03-07T10:00:00Z", 600, "2026-03-08T20:00:00Z", 0, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ExploreRhythm rhythm = build({meeting(row.start, row.duration)}, row.now);
        // Sums the gaps of at least an hour within 9 to 18 on the weekdays shown, which start at
        // the first recording. For the noon meeting, Tuesday gives 9 to 12 and 13 to 18, so 3 + 5
        // hours are 28,800 seconds. A start at 09:59:59 leaves 3,599 seconds before it, which are
        // dropped, and only 17 to 18 remains.
        EXPECT_EQ(rhythm.focusSeconds, row.focus);
        // Stops the test on a mismatch, because the lines below dereference the block.
        ASSERT_EQ(rhythm.largestFreeBlock.has_value(), row.largest.has_value());
        if (row.largest) {
            EXPECT_EQ(rhythm.largestFreeBlock->start, at(row.largest->first));
            EXPECT_EQ(rhythm.largestFreeBlock->end, at(row.largest->second));
        }
    }
}

TEST_F(MeetingRhythmTest, TheGridSpreadsMeetingsOverHoursAndAveragesByWeekday) {
    // Tuesday (weekday 3): 90 minutes from 09:30, and a meeting of 0 s.
    ExploreRhythm rhythm =
        build({meeting("2026-03-10T09:30:00Z", 5400), meeting("2026-03-10T14:00:00Z", 0)}, wednesday);
    // The first index is the weekday minus one, so 2 is Tuesday, whereas Slot holds the weekday
    // itself, 3. From 09:30 the 90 minutes split into 30 in hour 9 and 60 in hour 10.
    EXPECT_DOUBLE_EQ(rhythm.grid[2][9], 30);
    EXPECT_DOUBLE_EQ(rhythm.grid[2][10], 60);
    // A meeting of no length is drawn as one second, a sixtieth of a minute, so that it still
    // leaves a mark in the grid.
    EXPECT_DOUBLE_EQ(rhythm.grid[2][14], 1.0 / 60);
    EXPECT_EQ(rhythm.busiestSlot, (ExploreRhythm::Slot{3, 10}));
    // Only the start times enter the mean, each with equal weight: 09:30 and 14:00 give 11.75
    // although one meeting lasts 0 seconds.
    EXPECT_DOUBLE_EQ(*rhythm.averageStartHour, (9.5 + 14) / 2);

    // Four Mondays of February; 60 minutes on one of them shows 15.
    rhythm = build({meeting("2026-02-02T10:00:00Z", 3600)}, "2026-02-27T12:00:00Z", Scope::month);
    EXPECT_DOUBLE_EQ(rhythm.grid[1][10], 15);
    EXPECT_EQ(rhythm.days.size(), 26u) << "from the first recording's day to today";

    // name | meetings (start, duration) | busiest slot
    const struct {
        const char* name;
        std::vector<std::pair<const char*, double>> meetings;
        std::optional<ExploreRhythm::Slot> busiest;
    } ties[] = {
        {"the lower weekday wins",
         {{"2026-03-10T10:00:00Z", 3600}, {"2026-03-09T11:00:00Z", 3600}},
         ExploreRhythm::Slot{2, 11}},
        {"then the earlier hour", {{"2026-03-09T14:00:00Z", 3600}, {"2026-03-09T10:00:00Z", 3600}}, ExploreRhythm::Slot{2, 10}},
        {"an all-zero grid", {}, std::nullopt},
    };
    for (const auto& row : ties) {
        SCOPED_TRACE(row.name);
        std::vector<ExploreMeeting> meetings;
        for (const auto& [start, duration] : row.meetings) {
            meetings.push_back(meeting(start, duration));
        }
        // In the first tie Monday at 11 beats Tuesday at 10, so the weekday is compared before the
        // hour. Both rows list the winner second, which shows that input order does not decide.
        EXPECT_EQ(build(meetings, wednesday).busiestSlot, row.busiest);
    }
}

TEST_F(MeetingRhythmTest, TheSpringChangeDayHasTwentyThreeHoursInTheGrid) {
    // Sunday 29 March: at 01:00 the clock jumps to 02:00. Three hours from
    // 00:30 fill half of hour 0, none of hour 1, hours 2 and 3, half of 4.
    const ExploreRhythm rhythm = build({meeting("2026-03-29T00:30:00Z", 3 * 3600)}, "2026-03-29T12:00:00Z");
    // The only recording is on this Sunday, the last day of its week, so one Sunday is shown and
    // the averages below equal the plain sums.
    ASSERT_EQ(rhythm.days.size(), 1u);
    const auto& sunday = rhythm.grid[0];
    EXPECT_DOUBLE_EQ(sunday[0], 30);
    EXPECT_DOUBLE_EQ(sunday[1], 0);
    EXPECT_DOUBLE_EQ(sunday[2], 60);
    EXPECT_DOUBLE_EQ(sunday[3], 60);
    EXPECT_DOUBLE_EQ(sunday[4], 30);
    // The three hours are elapsed time: 00:30 plus 180 minutes reads 04:30 on the clock, yet the
    // cells add up to 180, not 240.
    EXPECT_DOUBLE_EQ(std::accumulate(sunday.begin(), sunday.end(), 0.0), 180);
}

TEST_F(MeetingRhythmTest, PeriodsStartAtTheFirstRecordingAndCompareWithThePreviousOne) {
    // The first recording on Tuesday: days run Tuesday to today; the
    // previous week lies before it.
    ExploreRhythm rhythm = build({meeting("2026-03-10T10:00:00Z", 3600)}, wednesday);
    ASSERT_EQ(rhythm.days.size(), 2u);
    EXPECT_EQ(rhythm.days[0].day, at("2026-03-10T00:00:00Z"));
    EXPECT_EQ(rhythm.days[1].day, at("2026-03-11T00:00:00Z"));
    // The period stays the full calendar week with an exclusive end on the next Monday, even
    // though the days shown are clipped to the first recording and today.
    EXPECT_EQ(rhythm.period.start, at("2026-03-09T00:00:00Z"));
    EXPECT_EQ(rhythm.period.end, at("2026-03-16T00:00:00Z"));
    // Today is included here: 3,600 seconds over Tuesday and Wednesday make 1,800.
    EXPECT_DOUBLE_EQ(rhythm.weekdayAverage, 1800);
    // No value rather than 0, since there was no recorded day to average in the week before.
    EXPECT_FALSE(rhythm.previousWeekdayAverage);
    EXPECT_EQ(rhythm.meetingFreeWeekdays, 0) << "today never counts";
    EXPECT_EQ(rhythm.days[0].meetings[0].title, "Sync");

    // From Thursday of the week before: Thursday and Friday are its weekdays.
    rhythm = build({meeting("2026-03-05T10:00:00Z", 3600), meeting("2026-03-09T10:00:00Z", 600)}, wednesday);
    // Days before the first recording are left out of the divisor: 3,600 seconds over Thursday and
    // Friday give 1,800, where five weekdays would give 720.
    EXPECT_DOUBLE_EQ(*rhythm.previousWeekdayAverage, 1800);
    EXPECT_EQ(rhythm.meetingFreeWeekdays, 1) << "Tuesday; Monday had a meeting, Wednesday is today";
    // The meeting of 5 March feeds only the previous average; the totals hold just the 600 seconds
    // of this week.
    EXPECT_EQ(rhythm.totalSeconds, 600);
    EXPECT_EQ(rhythm.meetingCount, 1);
}

TEST_F(MeetingRhythmTest, TalkShareComesFromTheUsersUtterancesOfTheDaysShown) {
    const ExploreRhythm rhythm = build(
        {
            meeting("2026-03-10T10:00:00Z", 3600, {{30, true}, {10, false}}),
            meeting("2026-03-09T10:00:00Z", 3600, {{20, true}, {20, false}}),
            meeting("2026-03-02T10:00:00Z", 3600, {{100, false}}), // the week before
        },
        wednesday);
    // The divisor is speech, not meeting length: 30 + 20 of the user's seconds over 40 + 40
    // spoken. Had the week before slipped in, its 100 seconds would make it 50 over 180.
    EXPECT_DOUBLE_EQ(*rhythm.yourTalkShare, 50.0 / 80);
    // Without utterances there is nothing to divide by, so the share has no value.
    EXPECT_FALSE(build({meeting("2026-03-10T10:00:00Z", 3600)}, wednesday).yourTalkShare);
}

TEST_F(MeetingRhythmTest, TheYearHas365DaysInEveryScope) {
    // The 2024 meeting puts the first recording well before the year window; with only the 2026
    // one, the days would be clipped to two.
    const std::vector<ExploreMeeting> meetings{meeting("2024-06-01T10:00:00Z", 600),
                                               meeting("2026-03-10T10:00:00Z", 600)};
    for (const Scope scope : ExploreRhythm::allScopes()) {
        SCOPED_TRACE(std::string(toString(scope)));
        const ExploreRhythm rhythm = build(meetings, wednesday, scope);
        // The window counts today as its last day, so it runs from 12 March 2025 to 11 March 2026
        // whatever the scope. The scope changes only the days, as the month's 11 below show.
        ASSERT_EQ(rhythm.year.size(), 365u);
        EXPECT_EQ(rhythm.year.back().day, at("2026-03-11T00:00:00Z"));
        EXPECT_EQ(rhythm.year.front().day, at("2025-03-12T00:00:00Z"));
        EXPECT_EQ(rhythm.scope, scope);
    }
    EXPECT_EQ(build(meetings, wednesday, Scope::year).days.size(), 365u);
    EXPECT_EQ(build(meetings, wednesday, Scope::month).days.size(), 11u);
}

TEST_F(MeetingRhythmTest, AnEmptyCorpusGivesTodayWithItsFocusTime) {
    const ExploreRhythm rhythm = build({}, wednesday);
    ASSERT_EQ(rhythm.days.size(), 1u);
    EXPECT_EQ(rhythm.days[0].day, at("2026-03-11T00:00:00Z"));
    // With no recording to start from, the year also shrinks to today alone instead of 365 empty
    // days.
    EXPECT_EQ(rhythm.year, rhythm.days);
    EXPECT_EQ(rhythm.meetingCount, 0);
    EXPECT_EQ(rhythm.totalSeconds, 0);
    // Today's free time runs from 09:00 to now at 15:00, six hours, not to the end of work at
    // 18:00.
    EXPECT_EQ(rhythm.focusSeconds, 6 * 3600);
    EXPECT_EQ(rhythm.largestFreeBlock, (ExploreRhythm::Interval{at("2026-03-11T09:00:00Z"), at(wednesday)}));
    EXPECT_FALSE(rhythm.busiestSlot);
    EXPECT_FALSE(rhythm.yourTalkShare);
    EXPECT_FALSE(rhythm.averageStartHour);
    EXPECT_FALSE(rhythm.previousWeekdayAverage);
    // The average for the current period is a plain 0 here, unlike the optional values above,
    // which stay empty.
    EXPECT_EQ(rhythm.weekdayAverage, 0);
}

TEST_F(MeetingRhythmTest, DamagedDurationsReturnAtOnce) {
    // name | duration | seconds the day keeps | minutes the grid holds
    const struct {
        const char* name;
        double duration;
        double seconds;
        double gridMinutes;
    } cases[] = {
        {"infinite", std::numeric_limits<double>::infinity(), 0, 1.0 / 60},
        {"not a number", std::nan(""), 0, 1.0 / 60},
        {"negative", -50, 0, 1.0 / 60},
        // Spread over a leap year of hours at most, kept whole in the day.
        {"1e12 seconds", 1e12, 1e12, 366 * 24 * 60},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ExploreRhythm rhythm = build({meeting("2026-03-09T10:00:00Z", row.duration)}, wednesday);
        // Infinite, NaN and negative lengths count as 0 seconds. The exact comparison also catches
        // a NaN that leaks into the total, as NaN equals nothing.
        EXPECT_EQ(rhythm.totalSeconds, row.seconds);
        double minutes = 0;
        for (const auto& cells : rhythm.grid) {
            minutes += std::accumulate(cells.begin(), cells.end(), 0.0);
        }
        // Averaged by the one Monday, Tuesday and Wednesday of the week; the
        // hours on other weekdays keep their sums.
        EXPECT_LE(minutes, row.gridMinutes + 1e-6);
        // Even a damaged meeting must leave a trace in the grid, at least its one second.
        EXPECT_GT(minutes, 0);
    }
}

TEST(ExploreRhythmTest, ScopesReadAndWriteTheirRawValues) {
    // scope | raw value | title
    const struct {
        Scope scope;
        const char* raw;
        const char* title;
    } cases[] = {{Scope::week, "week", "Week"}, {Scope::month, "month", "Month"}, {Scope::year, "year", "Year"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(toString(row.scope), row.raw);
        EXPECT_EQ(scopeTitle(row.scope), row.title);
        // Parsing reverses toString, so a scope written out as text reads back as the same one.
        EXPECT_EQ(parseExploreRhythmScope(row.raw), row.scope);
    }
    // Matching is case-sensitive, so the title "Week" is not accepted in place of the raw value,
    // and unknown text gives no value rather than a default scope.
    EXPECT_FALSE(parseExploreRhythmScope("Week"));
    EXPECT_FALSE(parseExploreRhythmScope(""));
    EXPECT_EQ(ExploreRhythm::allScopes(), (std::array{Scope::week, Scope::month, Scope::year}));
}

} // namespace
} // namespace mirvak
