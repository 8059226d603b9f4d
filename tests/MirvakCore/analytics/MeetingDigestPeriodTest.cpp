/*
 * Checks the digest's time periods, and with them the small value types for a meeting's provider
 * and its record. Periods are half-open: the start belongs to them and the end to the next one,
 * which lets neighbouring periods meet without gap or overlap. Weeks move by calendar days and
 * custom periods by their own length, so the tests take expected weeks from the calendar and
 * measure their hours separately. The remaining tests cover parsing, equality and hashing,
 * provider names and the default of a record's summary flag.
 */
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/analytics/MeetingDigestProvider.h"
#include "MirvakCore/analytics/MeetingDigestRecord.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/MirvakCore/analytics/DigestMeetings.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

namespace mirvak {
namespace {

using Kind = MeetingDigestPeriod::Kind;
using test::digestMeeting;

// Wall-clock time in the calendar's own zone, so the same arguments give different instants for
// different calendars.
Date at(const ZonedCalendar& calendar, int year, int month, int day, int hour = 0) {
    return calendar.date(year, month, day, hour).value();
}

// Elapsed time and not calendar days, which is what makes a clock change visible: the seven days
// from 24 March 2025 in Lisbon measure 167 hours.
double hours(const MeetingDigestPeriod& period) {
    return (period.end.secondsSince1970 - period.start.secondsSince1970) / 3600;
}

TEST(MeetingDigestPeriodTest, WeeksAndTheirNeighbours) {
    // Weeks start on Monday; 30 March 2025 moves Lisbon's clocks from 01:00
    // to 02:00, so the week holding that Sunday has 167 hours.
    test::ScopedTimeZone zone("Europe/Lisbon");
    const ZonedCalendar calendar = ZonedCalendar::gregorian("");
    // The end comes from adding seven calendar days. Adding 168 hours instead would put the end of
    // the week of 24 March at 01:00 on the 31st.
    const auto week = [&](int y, int m, int d) {
        return MeetingDigestPeriod{Kind::week, at(calendar, y, m, d), calendar.addingDays(at(calendar, y, m, d), 7).value()};
    };
    // name, the period computed, the period expected, its length in hours
    struct Case {
        const char* name;
        // Held as a function so that the period is computed inside the loop, under the trace
        // naming its case. The lambdas refer to the calendar and the week helper by reference, and
        // both outlive the table.
        std::function<MeetingDigestPeriod()> computed;
        MeetingDigestPeriod expected;
        double hours;
    };
    // The boundary rows belong together: one second before 13 January 00:00 still gives the week
    // of the 6th, and the instant itself gives the week of the 13th.
    const Case cases[] = {
        {"a date at a week's start", [&] { return MeetingDigestPeriod::week(at(calendar, 2025, 1, 6), calendar); },
         week(2025, 1, 6), 168},
        {"a date one second before its end",
         [&] { return MeetingDigestPeriod::week(Date{at(calendar, 2025, 1, 13).secondsSince1970 - 1}, calendar); },
         week(2025, 1, 6), 168},
        {"the end belongs to the next week",
         [&] { return MeetingDigestPeriod::week(at(calendar, 2025, 1, 13), calendar); }, week(2025, 1, 13), 168},
        {"the week of the spring change",
         [&] { return MeetingDigestPeriod::week(at(calendar, 2025, 3, 30, 12), calendar); }, week(2025, 3, 24), 167},
        {"previous across the change",
         [&] { return MeetingDigestPeriod::week(at(calendar, 2025, 4, 2), calendar).previous(calendar); },
         week(2025, 3, 24), 167},
        {"previous of the week of the change",
         [&] { return week(2025, 3, 24).previous(calendar); }, week(2025, 3, 17), 168},
        {"next across the change", [&] { return week(2025, 3, 24).next(calendar); }, week(2025, 3, 31), 168},
        {"previous across New Year", [&] { return week(2025, 1, 6).previous(calendar); }, week(2024, 12, 30), 168},
        {"a custom period's previous keeps its length",
         [&] {
             // Shifted back by its own 48 hours: 6 January 10:00 becomes the end, and the start
             // moves to 4 January 10:00.
             return MeetingDigestPeriod::custom(at(calendar, 2025, 1, 6, 10), at(calendar, 2025, 1, 8, 10))
                 .previous(calendar);
         },
         MeetingDigestPeriod::custom(at(calendar, 2025, 1, 4, 10), at(calendar, 2025, 1, 6, 10)), 48},
        {"a custom period's next",
         [&] {
             // The next period begins exactly where this one ends, at 8 January 10:00.
             return MeetingDigestPeriod::custom(at(calendar, 2025, 1, 6, 10), at(calendar, 2025, 1, 8, 10))
                 .next(calendar);
         },
         MeetingDigestPeriod::custom(at(calendar, 2025, 1, 8, 10), at(calendar, 2025, 1, 10, 10)), 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingDigestPeriod period = c.computed();
        EXPECT_EQ(period, c.expected);
        // Exact comparison is fine here, because the boundaries are whole seconds and 601200 /
        // 3600 is exactly 167.
        EXPECT_EQ(hours(period), c.hours);
        EXPECT_TRUE(period.contains(period.start));
        // The last included date must lie inside a period that has some length. Callers use it to
        // name the final day, where the end itself would name the day after.
        EXPECT_TRUE(period.contains(period.lastIncludedDate()));
        EXPECT_FALSE(period.contains(period.end));
    }
}

// A period whose end is not after its start is accepted and contains nothing. Its interval
// collapses to the start, but the stored end stays as given, and previous and next go on working
// with the real length.
TEST(MeetingDigestPeriodTest, CustomPeriodsOfZeroAndNegativeLength) {
    const Date start{1'736'150'400}; // 2025-01-06T08:00:00Z
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    // name, end, previous, next
    struct Case {
        const char* name;
        Date end;
        MeetingDigestPeriod previous;
        MeetingDigestPeriod next;
    };
    // With a length of -60 s, previous runs from start minus length, which is start + 60, to
    // start. Next runs from the end, start - 60, to start - 120. Both are reversed in the same way
    // as the original, so the length survives the shift.
    const Case cases[] = {
        {"zero length", start, MeetingDigestPeriod::custom(start, start), MeetingDigestPeriod::custom(start, start)},
        {"negative length", Date{start.secondsSince1970 - 60},
         MeetingDigestPeriod::custom(Date{start.secondsSince1970 + 60}, start),
         MeetingDigestPeriod::custom(Date{start.secondsSince1970 - 60}, Date{start.secondsSince1970 - 120})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto period = MeetingDigestPeriod::custom(start, c.end);
        EXPECT_EQ(period.kind, Kind::custom);
        // Even the start is outside, unlike in a period with a positive length.
        EXPECT_FALSE(period.contains(start));
        EXPECT_FALSE(period.contains(c.end));
        // Clamped to an empty interval at the start, so code reading the interval does not see an
        // end before its start.
        EXPECT_EQ(period.interval(), std::make_pair(start, start));
        EXPECT_EQ(period.lastIncludedDate(), start);
        EXPECT_EQ(period.previous(calendar), c.previous);
        EXPECT_EQ(period.next(calendar), c.next);
    }
}

// Parsing takes the exact text: a capital letter, a longer word or a trailing space gives no kind
// and no fallback to a default.
TEST(MeetingDigestPeriodTest, KindsAreExactlyWeekAndCustom) {
    // raw text, kind read
    const std::pair<const char*, std::optional<Kind>> cases[] = {
        {"week", Kind::week},
        {"custom", Kind::custom},
        {"Week", std::nullopt},
        {"weekly", std::nullopt},
        {"", std::nullopt},
        {"custom ", std::nullopt},
    };
    for (const auto& [raw, kind] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(parseMeetingDigestPeriodKind(raw), kind);
        // Accepted texts must survive the way back, so a kind that is written out can be read
        // again.
        if (kind) {
            EXPECT_EQ(toString(*kind), raw);
        }
    }
}

// Four periods go in and two of them are equal, leaving three. Kind and end both count, as the
// other two differ from the first in just one of these. If equal periods hashed differently, the
// set could keep the duplicate.
TEST(MeetingDigestPeriodTest, EqualPeriodsHashAlike) {
    const auto a = MeetingDigestPeriod::custom(Date{10}, Date{20});
    const std::unordered_set<MeetingDigestPeriod> periods{a, MeetingDigestPeriod::custom(Date{10}, Date{20}),
                                                          MeetingDigestPeriod{Kind::week, Date{10}, Date{20}},
                                                          MeetingDigestPeriod::custom(Date{10}, Date{21})};
    EXPECT_EQ(periods.size(), 3u);
}

// The provider follows from the detected application alone. A title mentioning Zoom and Teams
// still gives a manual recording when nothing was detected.
TEST(MeetingDigestProviderTest, ApplicationsAndManualRecordings) {
    // name, detected application, id, name, short name
    struct Case {
        const char* name;
        std::optional<MeetingProvider> detected;
        std::string title;
        const char* id;
        const char* displayName;
        const char* shortName;
    };
    const Case cases[] = {
        {"meet", MeetingProvider::meet, "Sync", "meet", "Google Meet", "Meet"},
        {"zoom", MeetingProvider::zoom, "Sync", "zoom", "Zoom", "Zoom"},
        {"teams", MeetingProvider::teams, "Sync", "teams", "Microsoft Teams", "Teams"},
        {"no detection, whatever the title says", std::nullopt, "Zoom call with Teams", "manual",
         "Manual recording", "Manual"},
    };
    // Shared by all rows, so a provider that compares equal to an earlier one makes the insertion
    // fail.
    std::unordered_set<MeetingDigestProvider> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingDigestProvider provider(digestMeeting("M1", c.title, Date{0}, {}, c.detected));
        EXPECT_EQ(provider.app, c.detected);
        EXPECT_EQ(provider.id(), c.id);
        EXPECT_EQ(provider.name(), c.displayName);
        EXPECT_EQ(provider.shortName(), c.shortName);
        EXPECT_TRUE(seen.insert(provider).second);
    }
    // A provider can also be made directly from an optional application; without one it must equal
    // the manual provider.
    EXPECT_EQ(MeetingDigestProvider::manual(), MeetingDigestProvider(std::nullopt));
}

// The stored flag has three states. An explicit answer wins, a summary without an answer gives
// true, and with neither the flag stays unset, which is not the same as false.
TEST(MeetingDigestRecordTest, ASummaryWithoutAnAnswerMeansTheMeetingHasOne) {
    const Meeting meeting = digestMeeting("M1", "Sync", Date{0});
    // name, summary, hasSummary given, hasSummary stored
    struct Case {
        const char* name;
        std::optional<std::string> summary;
        std::optional<bool> given;
        std::optional<bool> stored;
    };
    const Case cases[] = {
        {"a summary alone", "Overview", std::nullopt, true},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"an explicit false beside a summary", "Overview", false, false},
        {"an explicit true without one", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingDigestRecord record(meeting, std::nullopt, c.summary, c.given);
        EXPECT_EQ(record.hasSummary, c.stored);
        // The summary is kept as given, even beside an explicit false.
        EXPECT_EQ(record.summary, c.summary);
    }
}

} // namespace
} // namespace mirvak
