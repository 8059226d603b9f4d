#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// A point in time: seconds since 1970-01-01T00:00:00Z as a double, the way
// the catalog and the job queue store it.
//
// Stored documents write dates as ISO 8601 text in UTC with whole seconds
// (`iso8601()` / `parseISO8601()`). A few documents write a date as a JSON
// number of seconds since 2001-01-01T00:00:00Z instead; that form has its
// own pair of helpers (`referenceSeconds()` / `fromReferenceSeconds()`) so
// the two can never be mixed up by accident.
struct Date {
    double secondsSince1970 = 0;

    // Seconds between 1970-01-01T00:00:00Z and 2001-01-01T00:00:00Z.
    static constexpr double referenceEpochSince1970 = 978307200.0;

    static Date now();

    // The ISO 8601 internet date-time in UTC with whole seconds, for example
    // "2024-05-01T09:30:00Z". A fraction of a second is dropped by rounding
    // toward the earlier second (floor), also before 1970, so that a date
    // never moves into a second that has not yet begun: -0.5 is written as
    // "1969-12-31T23:59:59Z". Throws `mirvak::Error` for a date that is not
    // finite or whose year lies outside 0000...9999 (the reader could not
    // read such text back).
    std::string iso8601() const;

    // Reads "yyyy-MM-ddTHH:mm:ss" followed by "Z" or a "+HH:MM"/"-HH:MM"
    // offset. A fraction of a second, a missing zone or any other deviation
    // is refused: `parseISO8601` throws `mirvak::Error`, `tryParseISO8601`
    // returns no value.
    static Date parseISO8601(std::string_view text);
    static std::optional<Date> tryParseISO8601(std::string_view text);

    // Seconds since 2001-01-01T00:00:00Z.
    double referenceSeconds() const { return secondsSince1970 - referenceEpochSince1970; }
    static Date fromReferenceSeconds(double seconds) { return Date{seconds + referenceEpochSince1970}; }

    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

} // namespace mirvak
