#include "MirvakCore/platform/Date.h"

#include "MirvakCore/platform/Error.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace mirvak {

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (H. Hinnant's civil calendar algorithms).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the years four digits hold.
constexpr double earliestWritable = -62167219200.0;
constexpr double latestWritable = 253402300799.0;

// Reads exactly `count` ASCII digits at `position`.
bool readDigits(std::string_view text, std::size_t position, std::size_t count, unsigned& value) {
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
    if (whole < earliestWritable || whole > latestWritable) {
        throw Error(fmt::format("The date {} lies outside the years 0000 to 9999.", secondsSince1970));
    }
    const auto seconds = static_cast<std::int64_t>(whole);
    // Floor division, so that times before 1970 fall into the right day.
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    const Civil civil = civilFromDays(days);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", civil.year, civil.month, civil.day,
                       secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

std::optional<Date> Date::tryParseISO8601(std::string_view text) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !readDigits(text, 5, 2, month) ||
        text[7] != '-' || !readDigits(text, 8, 2, day) || text[10] != 'T' || !readDigits(text, 11, 2, hour) ||
        text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' ||
        !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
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
    const std::int64_t local = daysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 +
                               std::int64_t{minute} * 60 + std::int64_t{second};
    return Date{static_cast<double>(local - offsetSeconds)};
}

Date Date::parseISO8601(std::string_view text) {
    if (auto date = tryParseISO8601(text)) {
        return *date;
    }
    throw Error("Expected date string to be ISO8601-formatted.");
}

} // namespace mirvak
