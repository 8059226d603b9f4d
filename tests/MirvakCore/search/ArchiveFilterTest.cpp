/*
 * Checks how a choice of provider, first day and last day becomes a filter on meeting dates.
 * `make` widens the two chosen instants to whole days of the given calendar, giving a range that
 * includes `from` and excludes `before`; `includes` then tests a date and a provider against it.
 * Inputs and expected bounds are written in UTC, so the calendar's zone alone decides where a day
 * begins. The last test builds filters from raw bounds to check `isValid` by itself.
 */
#include "MirvakCore/search/ArchiveFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace mirvak {
namespace {

// The ICU calendar takes ownership of the zone made here. ICU answers an unknown zone id with a
// zone that behaves like GMT, not with an error, so a misspelt id would not show up in `status`.
std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

Date at(const char* iso) {
    return Date::parseISO8601(iso);
}

TEST(ArchiveFilterTest, OneDayCoversItsLocalDayOnly) {
    const auto calendar = calendarIn("Europe/Lisbon");
    // 3 March in Lisbon is UTC+0; 12:00 local.
    const ArchiveFilter filter =
        ArchiveFilter::make(std::nullopt, at("2025-03-03T12:00:00Z"), at("2025-03-03T12:00:00Z"), *calendar);
    ASSERT_TRUE(filter.isValid());
    EXPECT_EQ(filter.from, at("2025-03-03T00:00:00Z"));
    // The last day is included whole by setting `before` to the start of the day after it. 23:59
    // on the 3rd is therefore inside, and midnight of the 4th is the first instant outside.
    EXPECT_EQ(filter.before, at("2025-03-04T00:00:00Z"));
    EXPECT_TRUE(filter.includes(at("2025-03-03T23:59:00Z"), std::nullopt));
    EXPECT_FALSE(filter.includes(at("2025-03-04T00:00:00Z"), std::nullopt));
    EXPECT_FALSE(filter.includes(at("2025-03-02T23:59:59Z"), std::nullopt));
}

TEST(ArchiveFilterTest, DaylightSavingDaysAreWholeCalendarDays) {
    const auto calendar = calendarIn("America/New_York");
    // 9 March 2025 has 23 hours in New York (clocks go forward at 02:00).
    const ArchiveFilter filter =
        ArchiveFilter::make(std::nullopt, at("2025-03-09T15:00:00Z"), at("2025-03-09T15:00:00Z"), *calendar);
    // Midnight on the 9th is at UTC-5 and so 05:00Z; midnight on the 10th is at UTC-4 and so
    // 04:00Z. Adding 24 hours to `from` would end the day an hour late.
    EXPECT_EQ(filter.from, at("2025-03-09T05:00:00Z"));
    EXPECT_EQ(filter.before, at("2025-03-10T04:00:00Z"));
}

// The user's calendar refuses wall times that do not exist. In São Paulo
// the clocks went from 00:00 to 01:00 on 4 November 2018, so that day starts
// at 01:00 (-02); the day before ends then too.
TEST(ArchiveFilterTest, ADayWhoseMidnightWasSkippedStartsAtItsFirstInstant) {
    auto calendar = calendarIn("America/Sao_Paulo");
    // ICU calendars are lenient by default, so this must be turned off for the skipped midnight to
    // be refused.
    calendar->setLenient(false);
    const ArchiveFilter day =
        ArchiveFilter::make(std::nullopt, at("2018-11-04T15:00:00Z"), at("2018-11-04T15:00:00Z"), *calendar);
    ASSERT_TRUE(day.isValid());
    // 01:00 at UTC-2 is 03:00Z, and the next midnight is 02:00Z, 23 hours later.
    EXPECT_EQ(day.from, at("2018-11-04T03:00:00Z"));
    EXPECT_EQ(day.before, at("2018-11-05T02:00:00Z"));
    const ArchiveFilter dayBefore =
        ArchiveFilter::make(std::nullopt, at("2018-11-03T15:00:00Z"), at("2018-11-03T15:00:00Z"), *calendar);
    EXPECT_EQ(dayBefore.from, at("2018-11-03T03:00:00Z"));
    // The same instant as `day.from`, so the two days meet without a gap or an overlap.
    EXPECT_EQ(dayBefore.before, at("2018-11-04T03:00:00Z"));
}

TEST(ArchiveFilterTest, ReversedDaysIncludeNothing) {
    const auto calendar = calendarIn("UTC");
    // The range would run from the start of the 5th to the start of the 4th. The date tested below
    // lies between the two chosen days, so it would be included if the bounds were swapped.
    const ArchiveFilter filter = ArchiveFilter::make(MeetingProvider::zoom, at("2025-03-05T10:00:00Z"),
                                                     at("2025-03-03T10:00:00Z"), *calendar);
    EXPECT_FALSE(filter.isValid());
    EXPECT_FALSE(filter.includes(at("2025-03-04T10:00:00Z"), MeetingProvider::zoom));
}

TEST(ArchiveFilterTest, OpenEndsAndProviders) {
    const auto calendar = calendarIn("UTC");
    const ArchiveFilter fromOnly = ArchiveFilter::make(std::nullopt, at("2025-03-03T10:00:00Z"), std::nullopt, *calendar);
    EXPECT_FALSE(fromOnly.before.has_value());
    EXPECT_TRUE(fromOnly.includes(at("2099-01-01T00:00:00Z"), std::nullopt));
    const ArchiveFilter throughOnly =
        ArchiveFilter::make(std::nullopt, std::nullopt, at("2025-03-03T10:00:00Z"), *calendar);
    EXPECT_FALSE(throughOnly.from.has_value());
    EXPECT_TRUE(throughOnly.includes(at("1990-01-01T00:00:00Z"), std::nullopt));

    const ArchiveFilter meet = ArchiveFilter::make(MeetingProvider::meet, std::nullopt, std::nullopt, *calendar);
    EXPECT_TRUE(meet.includes(at("2025-01-01T00:00:00Z"), MeetingProvider::meet));
    EXPECT_FALSE(meet.includes(at("2025-01-01T00:00:00Z"), MeetingProvider::teams));
    // Once a provider is chosen, a meeting without a known one does not match.
    EXPECT_FALSE(meet.includes(at("2025-01-01T00:00:00Z"), std::nullopt));
    // The provider matches and there are no bounds, so it is the date itself, not a number, that
    // is refused.
    EXPECT_FALSE(meet.includes(Date{std::nan("")}, MeetingProvider::meet));
}

TEST(ArchiveFilterTest, ValidityOfStoredBounds) {
    EXPECT_TRUE(ArchiveFilter{}.isValid());
    // The bounds follow the provider as `from`, then `before`. Since `before` is excluded, equal
    // bounds hold no instant and are invalid, while 9 and 10 are valid.
    EXPECT_FALSE((ArchiveFilter{std::nullopt, Date{10}, Date{10}}.isValid()));
    EXPECT_FALSE((ArchiveFilter{std::nullopt, Date{INFINITY}, std::nullopt}.isValid()));
    EXPECT_FALSE((ArchiveFilter{std::nullopt, std::nullopt, Date{std::nan("")}}.isValid()));
    EXPECT_TRUE((ArchiveFilter{std::nullopt, Date{9}, Date{10}}.isValid()));
}

} // namespace
} // namespace mirvak
