/*
 * Turns points in time into ISO 8601 text and back, with whole seconds as the unit of the text.
 * Writing floors the double, checks that the year fits four digits and splits the instant into a
 * day and a time of day. Reading checks fixed character positions, then the calendar day and the
 * time, and last takes off the zone offset; the throwing reader only wraps the optional one.
 */
#include "MirvakCore/platform/Date.h"

#include "MirvakCore/platform/Error.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace mirvak {

namespace {

namespace chrono = std::chrono;

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the years four digits hold.
constexpr double earliestWritable = -62167219200.0;
constexpr double latestWritable = 253402300799.0;

// Reads exactly `count` ASCII digits at `position`.
bool readDigits(std::string_view text, std::size_t position, std::size_t count, unsigned& value) {
    // The bounds are checked here, so a caller may ask before it knows the length of the text.
    // After a failure further down, value may hold a partial number and must not be used.
    if (position + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t index = position; index < position + count; ++index) {
        const char character = text[index];
        if (character < '0' || character > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(character - '0');
    }
    return true;
}

} // namespace

Date Date::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(sinceEpoch).count()};
}

std::string Date::iso8601() const {
    if (!std::isfinite(secondsSince1970)) {
        throw Error("The date is not a finite number of seconds.");
    }
    const double whole = std::floor(secondsSince1970);
    // The range is tested on the floored value, so 253402300799.5 can still be written as
    // 9999-12-31T23:59:59Z. The test also keeps the cast to an integer below in range.
    if (whole < earliestWritable || whole > latestWritable) {
        throw Error(fmt::format("The date {} lies outside the years 0000 to 9999.", secondsSince1970));
    }
    // Proleptic Gregorian calendar; floor to the day, so that times before
    // 1970 fall into the right one.
    const chrono::sys_seconds instant{chrono::seconds{static_cast<std::int64_t>(whole)}};
    // For -1 this gives 1969-12-31 and leaves 86399 seconds, 23:59:59; truncation would give
    // 1970-01-01 and a negative time.
    const chrono::sys_days day = chrono::floor<chrono::days>(instant);
    const chrono::year_month_day civil{day};
    const chrono::hh_mm_ss<chrono::seconds> time{instant - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(civil.year()),
                       static_cast<unsigned>(civil.month()), static_cast<unsigned>(civil.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::optional<Date> Date::tryParseISO8601(std::string_view text) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Nineteen characters of date and time and at least one of zone make 20; that test stands
    // before the first direct index into the text.
    if (!readDigits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !readDigits(text, 5, 2, month) ||
        text[7] != '-' || !readDigits(text, 8, 2, day) || text[10] != 'T' || !readDigits(text, 11, 2, hour) ||
        text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' ||
        !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    const chrono::year_month_day date{chrono::year{static_cast<int>(year)}, chrono::month{month}, chrono::day{day}};
    // The calendar check refuses days such as 30 February; a leap second written as 60 is refused
    // too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::int64_t offsetSeconds = 0;
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offsetSeconds = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        unsigned offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(zone, 1, 2, offsetHours) || !readDigits(zone, 4, 2, offsetMinutes) || offsetHours > 23 ||
            offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = static_cast<std::int64_t>(offsetHours) * 3600 + static_cast<std::int64_t>(offsetMinutes) * 60;
        if (zone[0] == '-') {
            offsetSeconds = -offsetSeconds;
        }
    } else {
        // A fraction of a second, a missing zone or trailing text.
        return std::nullopt;
    }
    const chrono::sys_seconds local = chrono::sys_days{date} + chrono::hours{hour} + chrono::minutes{minute} +
                                      chrono::seconds{second};
    // Local time is ahead of UTC by the offset, so the offset is subtracted: 09:30:00+02:00
    // becomes 07:30:00Z.
    return Date{static_cast<double>(local.time_since_epoch().count() - offsetSeconds)};
}

Date Date::parseISO8601(std::string_view text) {
    if (auto date = tryParseISO8601(text)) {
        return *date;
    }
    throw Error("Expected date string to be ISO8601-formatted.");
}

} // namespace mirvak
