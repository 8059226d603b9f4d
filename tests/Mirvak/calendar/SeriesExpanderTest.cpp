#include "Mirvak/calendar/SeriesExpander.h"
#include "MirvakCore/platform/Date.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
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

// A VEVENT of one-second occurrences from `start` (its parameters first,
// as in ";TZID=Europe/Lisbon:20250328T080000") with the rule's lines.
Component series(const std::string& uid, const std::string& start, const std::string& lines) {
    const std::string text = "BEGIN:VEVENT\nUID:" + uid + "\nDTSTART" + (start[0] == ';' ? "" : ":") + start +
                             "\nDURATION:PT1S\nSUMMARY:" + uid + "\n" + lines + "END:VEVENT\n";
    Component component(icalcomponent_new_from_string(text.c_str()), icalcomponent_free);
    EXPECT_TRUE(component) << text;
    return component;
}

// Times in these cases are UTC or read as UTC.
icaltimezone* utc(const icaltimetype&, icalproperty*) { return icaltimezone_get_utc_timezone(); }

// Or in the zone their TZID names, from libical's own zones.
icaltimezone* zoneOf(const icaltimetype& time, icalproperty* property) {
    icalparameter* tzid = property ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) : nullptr;
    if (tzid && !icaltime_is_utc(time)) {
        if (icaltimezone* zone = icaltimezone_get_builtin_timezone(icalparameter_get_tzid(tzid))) {
            return zone;
        }
    }
    return icaltimezone_get_utc_timezone();
}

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

// Invitations of other costly rules: monthly from 1900 (until 2066), and
// every hour at 10:00 of each day from 1900 (stepped hour by hour).
Component monthlyFrom1900() {
    return series("monthly", "19000110T100000Z", "RRULE:FREQ=MONTHLY;COUNT=2000\n");
}
Component hourlyFrom1900() {
    return series("hourly", "19000101T100000Z", "RRULE:FREQ=HOURLY;BYHOUR=10;COUNT=60000\n");
}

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
            // The invitations cut took none of the shared steps: what is
            // left holds a series beyond its own steps that needs fewer
            // (10,984 steps), as often as it fits, and then it is cut too.
            const std::int64_t left = calendar.sharedStepsLeft();
            EXPECT_LT(left, 46'000);
            std::int64_t longListed = 0;
            while (longListed < 10 && expanded(calendar, longCounted().get()).leftOut == Walk::finished) {
                ++longListed;
            }
            EXPECT_EQ(longListed, left / 10'984);
        }
    }
}

// However many costly invitations a calendar holds, once its shared steps
// are spent the next ones take none, each left out at once: the cost of
// the calendar stops growing with their number, and the user's own series,
// read among and after them, are listed whole. Columns: the name, the
// invitation, how many of them, how many the shared steps hold at least.
TEST(SeriesExpanderTest, CostlyInvitationsPastTheSharedStepsTakeNone) {
    struct Row {
        const char* name;
        Component (*make)();
        int invitations;
        int listedAtLeast;
    };
    const Row rows[] = {
        {"daily-from-1900", [] { return hostile("daily"); }, 100, 2},
        {"monthly-from-1900", monthlyFrom1900, 300, 60},
        // Beyond its most (a step an hour): cut by it, then at once.
        {"hourly-from-1900", hourlyFrom1900, 100, 0},
    };
    const SeriesExpander::Bounds bounds{1'000, 50'000, 100'000};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SeriesExpander calendar = expander(bounds);
        const Component invitation = row.make();
        int listed = 0;
        int costlyLate = 0;        // of the second half: taking steps, or not cut
        std::int64_t ownTaken = 0; // by the stand-up, read among them
        for (int index = 0; index < row.invitations; ++index) {
            if (index == row.invitations / 2) {
                const std::int64_t before = calendar.stepsTaken();
                const SeriesExpander::Expansion among = expanded(calendar, standUp().get());
                EXPECT_EQ(among.leftOut, Walk::finished);
                EXPECT_EQ(among.found.size(), 17u);
                ownTaken = calendar.stepsTaken() - before;
            }
            const std::int64_t before = calendar.stepsTaken();
            const SeriesExpander::Expansion expansion = expanded(calendar, invitation.get());
            listed += expansion.leftOut == Walk::finished;
            if (index >= row.invitations / 2) {
                costlyLate += calendar.stepsTaken() != before || expansion.leftOut != Walk::givenUp;
            }
        }
        EXPECT_EQ(costlyLate, 0) << "invitations took steps with too few shared ones left for them";
        EXPECT_GE(listed, row.listedAtLeast);
        EXPECT_LE(calendar.stepsTaken() - ownTaken, bounds.sharedSteps) << "an invitation took steps of its own";
        const SeriesExpander::Expansion ownWeekly = expanded(calendar, weekly().get());
        EXPECT_EQ(ownWeekly.leftOut, Walk::finished);
        EXPECT_EQ(ownWeekly.found.size(), 3u);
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
    bool cut = false;
    for (int index = 0; index < 10 && !cut; ++index) {
        cut = expanded(invited, longCounted().get()).leftOut == Walk::givenUp;
    }
    ASSERT_TRUE(cut) << "the invited calendar's shared steps are spent";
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
        // 10,984 steps from 1995, known before it is followed to be more
        // than its own: it draws on the shared ones alone.
        {"beyond-its-own-with-enough-shared", {2'000, 50'000, 11'000}, longCounted, Walk::finished},
        {"beyond-its-own-takes-none-of-them", {2'000, 50'000, 10'000}, longCounted, Walk::givenUp},
        // Monthly from 1900: 1,632 steps, 28 days each. Within 2,000 of its
        // own; beyond 1,000, shared ones only.
        {"monthly-within-its-own", {2'000, 50'000, 0}, monthlyFrom1900, Walk::finished},
        {"monthly-beyond-its-own-with-enough-shared", {1'000, 50'000, 1'700}, monthlyFrom1900, Walk::finished},
        {"monthly-beyond-its-own-with-too-few-shared", {1'000, 50'000, 1'600}, monthlyFrom1900, Walk::givenUp},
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
        // A rule that never occurs adds no time; the series is still its
        // DTSTART, its RDATEs less its EXDATEs, and its other rules' times.
        {"never-from-within-the-window", "20250312T090000Z", "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\n", 1,
         "2025-03-12T09:00:00Z", "2025-03-12T09:00:00Z", Walk::neverOccurs},
        {"never-with-extra-dates", "20250312T090000Z",
         "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\nRDATE:20250314T090000Z\nRDATE:20250320T150000Z\n"
         "EXDATE:20250314T090000Z\n",
         2, "2025-03-12T09:00:00Z", "2025-03-20T15:00:00Z", Walk::neverOccurs},
        {"never-with-extra-dates-from-before", "20250301T090000Z",
         "RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30\nRDATE:20250314T090000Z\n", 1, "2025-03-14T09:00:00Z",
         "2025-03-14T09:00:00Z", Walk::neverOccurs},
        {"never-beside-a-rule-that-occurs", "20250303T090000Z",
         "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\nRRULE:FREQ=WEEKLY\n", 3, "2025-03-10T09:00:00Z",
         "2025-03-24T09:00:00Z", Walk::neverOccurs},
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

// The times libical lists of the component's first RRULE in [from,
// until), once each.
std::set<std::int64_t> libicalTimes(icalcomponent* component, std::int64_t from, std::int64_t until) {
    icalproperty* dtstart = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
    icaltimetype start = icalproperty_get_dtstart(dtstart);
    icaltimezone* zone = zoneOf(start, dtstart);
    start.zone = zone;
    const icalrecurrencetype rule =
        icalproperty_get_rrule(icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY));
    const std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> iterator(
        icalrecur_iterator_new(rule, start), icalrecur_iterator_free);
    std::set<std::int64_t> times;
    for (int index = 0; iterator && index < 10'000; ++index) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        const auto at = static_cast<std::int64_t>(icaltime_as_timet_with_zone(next, zone));
        if (icaltime_is_null_time(next) || at >= until) {
            break;
        }
        if (at + 1 > from) {
            times.insert(at);
        }
    }
    return times;
}

// Rules that repeat within a day, in a zone whose clock is set forward on
// 30 March 2025 (01:00 → 02:00) and back on 26 October (02:00 → 01:00),
// over windows of 17 days across each change. BYHOUR names the clock's
// hours: every two hours from 08:00 stays on even hours of the clock after
// either change, as libical lists it and RFC 5545 reads it. Without BYHOUR
// the intervals are elapsed time, as libical steps them. Where libical
// steps in elapsed time what names the clock's hours (every 45 minutes in
// hour 9 becomes 09:15 after the change), RFC 5545's times are listed. An
// hour the clock skips is the instant the offset before it gives, listed
// once; an hour it repeats, the first. Columns: the name, DTSTART, the
// rule, the window, whether libical lists the same times, how many, a time
// listed and one not.
TEST(SeriesExpanderTest, RulesNamingHoursFollowTheZonesClock) {
    struct Row {
        const char* name;
        const char* start;
        const char* rule;
        const char* from;
        const char* until;
        bool asLibical;
        std::size_t count;
        const char* listed;
        const char* notListed;
    };
    const char* spring = "2025-03-24T00:00:00Z";
    const char* springEnd = "2025-04-10T00:00:00Z";
    const char* autumn = "2025-10-20T00:00:00Z";
    const char* autumnEnd = "2025-11-06T00:00:00Z";
    const Row rows[] = {
        // Six a day from 28 March to 9 April: 08:00 of summer time is 07:00 UTC.
        {"every-two-hours-by-the-clock-into-summer", ";TZID=Europe/Lisbon:20250328T080000",
         "RRULE:FREQ=HOURLY;INTERVAL=2;BYHOUR=8,10,12,14,16,18\n", spring, springEnd, true, 78,
         "2025-03-30T07:00:00Z", "2025-03-30T08:00:00Z"},
        {"every-two-hours-by-the-clock-into-winter", ";TZID=Europe/Lisbon:20251024T080000",
         "RRULE:FREQ=HOURLY;INTERVAL=2;BYHOUR=8,10,12,14,16,18\n", autumn, autumnEnd, true, 78,
         "2025-10-26T08:00:00Z", "2025-10-26T07:00:00Z"},
        // 00:00 then 03:00 of the clock: two hours of elapsed time.
        {"every-two-hours-in-elapsed-time", ";TZID=Europe/Lisbon:20250329T200000",
         "RRULE:FREQ=HOURLY;INTERVAL=2;COUNT=10\n", spring, springEnd, true, 10, "2025-03-30T02:00:00Z",
         "2025-03-30T01:00:00Z"},
        {"every-45-minutes-in-hour-nine", ";TZID=Europe/Lisbon:20250328T090000",
         "RRULE:FREQ=MINUTELY;INTERVAL=45;BYHOUR=9\n", spring, springEnd, false, 26, "2025-03-30T08:45:00Z",
         "2025-03-30T08:15:00Z"},
        // 01:00 is skipped: it and 02:00 are 01:00 UTC, listed once. The
        // window ends at 01:00 of 10 April: its 00:00 is listed.
        {"four-hours-across-the-skipped-one", ";TZID=Europe/Lisbon:20250330T000000",
         "RRULE:FREQ=HOURLY;BYHOUR=0,1,2,3\n", spring, springEnd, true, 44, "2025-03-30T01:00:00Z",
         "2025-03-30T03:00:00Z"},
        // 01:00 comes twice: the first is 00:00 UTC (libical takes the second).
        {"four-hours-across-the-repeated-one", ";TZID=Europe/Lisbon:20251026T000000",
         "RRULE:FREQ=HOURLY;BYHOUR=0,1,2,3\n", autumn, autumnEnd, false, 44, "2025-10-26T00:00:00Z",
         "2025-10-26T01:00:00Z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SeriesExpander calendar(zoneOf, at(row.from), at(row.until), {});
        const Component component = series(row.name, row.start, row.rule);
        const SeriesExpander::Expansion expansion = expanded(calendar, component.get());
        EXPECT_EQ(expansion.leftOut, Walk::finished);
        std::set<std::int64_t> starts;
        for (const auto& [start, duration] : expansion.found) {
            starts.insert(start);
        }
        EXPECT_EQ(starts.size(), row.count);
        EXPECT_TRUE(starts.count(at(row.listed)));
        EXPECT_FALSE(starts.count(at(row.notListed)));
        const std::set<std::int64_t> libical = libicalTimes(component.get(), at(row.from), at(row.until));
        EXPECT_EQ(starts == libical, row.asLibical) << libical.size() << " listed by libical";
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
