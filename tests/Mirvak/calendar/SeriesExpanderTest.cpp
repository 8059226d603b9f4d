#include "Mirvak/calendar/SeriesExpander.h"
#include "MirvakCore/platform/Date.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Walk = SeriesExpander::Walk;

std::int64_t at(const char* iso) { return static_cast<std::int64_t>(Date::parseISO8601(iso).secondsSince1970); }

// The refresh window of the cases: 9–26 March 2025.
const std::int64_t windowStart = at("2025-03-09T00:00:00Z");
const std::int64_t windowEnd = at("2025-03-26T00:00:00Z");

using Component = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// A VEVENT of one-second occurrences from `start` with the rule's lines.
Component series(const std::string& uid, const char* start, const std::string& lines) {
    const std::string text = "BEGIN:VEVENT\nUID:" + uid + "\nDTSTART:" + start + "\nDURATION:PT1S\nSUMMARY:" + uid +
                             "\n" + lines + "END:VEVENT\n";
    Component component(icalcomponent_new_from_string(text.c_str()), icalcomponent_free);
    EXPECT_TRUE(component) << text;
    return component;
}

// Times in these cases are UTC or read as UTC.
icaltimezone* utc(const icaltimetype&, icalproperty*) { return icaltimezone_get_utc_timezone(); }

SeriesExpander expander(SeriesExpander::Bounds bounds = {}) {
    return SeriesExpander(utc, windowStart, windowEnd, bounds);
}

SeriesExpander::Expansion expanded(SeriesExpander& expander, icalcomponent* component, std::size_t limit = 500) {
    const auto timing = expander.timing(component);
    EXPECT_TRUE(timing);
    return timing ? expander.expand(component, *timing, limit) : SeriesExpander::Expansion{};
}

// An invitation anyone can send: daily at 10:00 from 1900 until 2064. A
// rule with COUNT is stepped from its start: about 46,000 steps to the
// window, more than a series' own and less than its most.
Component hostile(const std::string& uid) { return series(uid, "19000101T100000Z", "RRULE:FREQ=DAILY;COUNT=60000\n"); }

// The user's own meetings: weekly from a year ago, a daily stand-up with
// COUNT from two years ago (730 steps from its start), and a daily one of
// thirty years with COUNT (11,000 steps: more than its own).
Component weekly() { return series("weekly", "20240304T090000Z", "RRULE:FREQ=WEEKLY\n"); }
Component standUp() { return series("stand-up", "20230309T093000Z", "RRULE:FREQ=DAILY;COUNT=2000\n"); }
Component longCounted() { return series("long-counted", "19950301T080000Z", "RRULE:FREQ=DAILY;COUNT=20000\n"); }

// Invitations that spend the calendar's shared steps cut only each other:
// every series within its own steps keeps all its times, whether it is
// read before or after them, and the series cut are those that came after
// the shared steps ran out, each one whole.
TEST(SeriesExpanderTest, SeriesBeyondTheirOwnStepsCutOnlyEachOther) {
    for (const std::size_t invitations : {13u, 20u}) {
        SCOPED_TRACE(invitations);
        SeriesExpander calendar = expander();
        EXPECT_EQ(expanded(calendar, weekly().get()).found.size(), 3u) << "read first";
        std::size_t listed = 0;
        std::size_t cut = 0;
        for (std::size_t index = 0; index < invitations; ++index) {
            SCOPED_TRACE(index);
            const Component invitation = hostile("hostile-" + std::to_string(index));
            const SeriesExpander::Expansion expansion = expanded(calendar, invitation.get());
            if (expansion.leftOut == Walk::finished) {
                EXPECT_EQ(cut, 0u) << "listed after one was cut: a cut one spent steps it did not use";
                EXPECT_EQ(expansion.found.size(), 17u);
                ++listed;
            } else {
                EXPECT_EQ(expansion.leftOut, Walk::givenUp);
                EXPECT_TRUE(expansion.found.empty());
                ++cut;
            }
        }
        EXPECT_GE(listed, 10u) << "the shared steps hold a dozen of them";
        EXPECT_EQ(cut > 0, invitations == 20u);
        const SeriesExpander::Expansion ownWeekly = expanded(calendar, weekly().get());
        const SeriesExpander::Expansion ownStandUp = expanded(calendar, standUp().get());
        EXPECT_EQ(ownWeekly.leftOut, Walk::finished);
        EXPECT_EQ(ownWeekly.found.size(), 3u);
        EXPECT_EQ(ownWeekly.found.begin()->first, at("2025-03-10T09:00:00Z"));
        EXPECT_EQ(ownStandUp.leftOut, Walk::finished);
        EXPECT_EQ(ownStandUp.found.size(), 17u);
        EXPECT_EQ(ownStandUp.found.begin()->first, at("2025-03-09T09:30:00Z"));
        if (invitations == 20u) {
            EXPECT_LT(calendar.sharedStepsLeft(), 46'000);
            // Beyond its own steps a series needs the shared ones, which
            // are spent: it is cut too.
            EXPECT_EQ(expanded(calendar, longCounted().get()).leftOut, Walk::givenUp);
        }
    }
}

// Each calendar's series draw on its own shared steps: a calendar whose
// invitations spent all of theirs leaves another calendar's long series
// (more than its own steps) whole.
TEST(SeriesExpanderTest, OneCalendarDoesNotSpendAnothersSteps) {
    SeriesExpander invited = expander();
    for (int index = 0; index < 20; ++index) {
        expanded(invited, hostile("hostile-" + std::to_string(index)).get());
    }
    ASSERT_LT(invited.sharedStepsLeft(), 11'000);
    SeriesExpander own = expander();
    const SeriesExpander::Expansion expansion = expanded(own, longCounted().get());
    EXPECT_EQ(expansion.leftOut, Walk::finished);
    EXPECT_EQ(expansion.found.size(), 17u);
}

// The bounds one series meets. Columns: the bounds (own, most, shared),
// the series, and how it ends.
TEST(SeriesExpanderTest, ASeriesIsCutByItsOwnBoundsOnly) {
    struct Row {
        const char* name;
        SeriesExpander::Bounds bounds;
        Component (*make)();
        Walk walked;
    };
    const Row rows[] = {
        // 46,000 steps: more than its most, however many are shared.
        {"more-than-its-most", {2'000, 40'000, 1'000'000}, [] { return hostile("one"); }, Walk::givenUp},
        {"within-its-most", {2'000, 50'000, 600'000}, [] { return hostile("one"); }, Walk::finished},
        // Within its own steps, with none shared at all.
        {"within-its-own", {2'000, 50'000, 0}, standUp, Walk::finished},
        {"beyond-its-own-with-none-shared", {2'000, 50'000, 0}, longCounted, Walk::givenUp},
        {"beyond-its-own-with-enough-shared", {2'000, 50'000, 9'500}, longCounted, Walk::finished},
        // A rule without COUNT starts at the window: a few steps.
        {"from-the-window-with-few-own", {50, 50, 0}, weekly, Walk::finished},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SeriesExpander calendar = expander(row.bounds);
        const Component component = row.make();
        const SeriesExpander::Expansion expansion = expanded(calendar, component.get());
        EXPECT_EQ(expansion.leftOut, row.walked);
        EXPECT_EQ(expansion.found.empty(), row.walked != Walk::finished);
    }
}

// The interrupt is asked as steps are taken, and what it throws ends the
// expansion: cancellation reaches a series that takes long.
TEST(SeriesExpanderTest, TheInterruptEndsALongExpansion) {
    int asked = 0;
    SeriesExpander calendar(utc, windowStart, windowEnd, {}, [&] {
        if (++asked == 3) {
            throw std::runtime_error("cancelled");
        }
    });
    const Component component = hostile("one");
    const auto timing = calendar.timing(component.get());
    ASSERT_TRUE(timing);
    EXPECT_THROW(calendar.expand(component.get(), *timing, 500), std::runtime_error);
    EXPECT_EQ(asked, 3);
}

// What a series lists of its own rules, without the calendar service.
// Columns: the name, DTSTART, the rule's lines, how many occurrences are
// listed, the first and the last, and how the expansion ends.
TEST(SeriesExpanderTest, EachRuleListsItsOwnTimes) {
    struct Row {
        const char* name;
        const char* start;
        const char* lines;
        std::size_t count;
        const char* first;
        const char* last;
        Walk walked;
    };
    const Row rows[] = {
        {"weekly-counted", "20250310T090000Z", "RRULE:FREQ=WEEKLY;COUNT=4\n", 3, "2025-03-10T09:00:00Z",
         "2025-03-24T09:00:00Z", Walk::finished},
        {"every-second-kept-to-the-limit", "20250306T000000Z", "RRULE:FREQ=SECONDLY\n", 500, "2025-03-09T00:00:00Z",
         "2025-03-09T00:08:19Z", Walk::finished},
        {"every-minute-counted", "20250301T000000Z", "RRULE:FREQ=MINUTELY;COUNT=100000\n", 500,
         "2025-03-09T00:00:00Z", "2025-03-09T08:19:00Z", Walk::finished},
        {"every-hour", "20250310T000000Z", "RRULE:FREQ=HOURLY\n", 384, "2025-03-10T00:00:00Z",
         "2025-03-25T23:00:00Z", Walk::finished},
        {"ended-before", "20250301T000000Z", "RRULE:FREQ=SECONDLY;UNTIL=20250308T000000Z\n", 0, nullptr, nullptr,
         Walk::finished},
        {"first-of-each-day", "20250301T010000Z", "RRULE:FREQ=DAILY;BYHOUR=1,15,23;BYSETPOS=1\n", 17,
         "2025-03-09T01:00:00Z", "2025-03-25T01:00:00Z", Walk::finished},
        {"last-of-each-day-counted", "20250301T010000Z", "RRULE:FREQ=DAILY;BYHOUR=1,15,23;BYSETPOS=-1;COUNT=12\n", 4,
         "2025-03-09T23:00:00Z", "2025-03-12T23:00:00Z", Walk::finished},
        {"second-of-each-week", "20250303T090000Z", "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE;BYSETPOS=2\n", 3,
         "2025-03-11T09:00:00Z", "2025-03-25T09:00:00Z", Walk::finished},
        {"later-of-a-day-from-the-end", "20250301T090000Z",
         "RRULE:FREQ=DAILY;BYMONTHDAY=-20;BYHOUR=9,17;BYSETPOS=-1\n", 1, "2025-03-12T17:00:00Z",
         "2025-03-12T17:00:00Z", Walk::finished},
        {"exclusion-not-followed", "20250301T090000Z",
         "RRULE:FREQ=DAILY\nEXRULE:FREQ=DAILY;INTERVAL=2;BYMONTHDAY=-1\n", 0, nullptr, nullptr, Walk::givenUp},
        {"exclusion-that-never-occurs", "20250301T090000Z",
         "RRULE:FREQ=DAILY\nEXRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\n", 17, "2025-03-09T09:00:00Z",
         "2025-03-25T09:00:00Z", Walk::finished},
        {"exceptions-and-extra-dates", "20250310T090000Z",
         "RRULE:FREQ=DAILY;COUNT=6\nEXDATE:20250311T090000Z\nRDATE:20250320T150000Z\n", 6,
         "2025-03-10T09:00:00Z", "2025-03-20T15:00:00Z", Walk::finished},
        {"whole-days-off-the-minute", "20250301T030000Z", "RRULE:FREQ=MINUTELY;INTERVAL=1440;BYMINUTE=30;BYHOUR=3\n",
         0, nullptr, nullptr, Walk::neverOccurs},
        {"ninety-minutes-at-half-past", "20250301T090000Z", "RRULE:FREQ=MINUTELY;INTERVAL=90;BYMINUTE=30;BYHOUR=10\n",
         17, "2025-03-09T10:30:00Z", "2025-03-25T10:30:00Z", Walk::finished},
        {"thirtieth-of-february", "20250301T090000Z", "RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30\n", 0, nullptr,
         nullptr, Walk::neverOccurs},
        {"never-from-within-the-window", "20250312T090000Z", "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\n", 0,
         nullptr, nullptr, Walk::neverOccurs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SeriesExpander calendar = expander();
        const Component component = series(row.name, row.start, row.lines);
        const SeriesExpander::Expansion expansion = expanded(calendar, component.get());
        EXPECT_EQ(expansion.leftOut, row.walked);
        ASSERT_EQ(expansion.found.size(), row.count);
        if (row.count > 0) {
            EXPECT_EQ(expansion.found.begin()->first, at(row.first));
            EXPECT_EQ(expansion.found.rbegin()->first, at(row.last));
        }
    }
}

// The starts that detached occurrences stand in for are left out of the
// series' own.
TEST(SeriesExpanderTest, ReplacedStartsAreLeftOut) {
    SeriesExpander calendar = expander();
    const Component component = series("daily", "20250310T090000Z", "RRULE:FREQ=DAILY;COUNT=3\n");
    const auto timing = calendar.timing(component.get());
    ASSERT_TRUE(timing);
    const SeriesExpander::Expansion expansion =
        calendar.expand(component.get(), *timing, 500, {at("2025-03-11T09:00:00Z")});
    EXPECT_EQ(expansion.found.size(), 2u);
    EXPECT_FALSE(expansion.found.count(at("2025-03-11T09:00:00Z")));
}

} // namespace
} // namespace mirvak
