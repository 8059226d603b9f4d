#include "MirvakCore/platform/ZonedCalendar.h"

#include "MirvakCore/platform/Error.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>

namespace mirvak {

namespace {

constexpr double millisecondsPerSecond = 1000.0;

UDate toUDate(Date date) {
    return date.secondsSince1970 * millisecondsPerSecond;
}

Date fromUDate(UDate date) {
    return Date{date / millisecondsPerSecond};
}

bool isUnknownZone(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

std::unique_ptr<icu::TimeZone> zoneNamed(std::string_view id) {
    if (id.empty()) {
        return nullptr;
    }
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
    if (!zone || isUnknownZone(*zone)) {
        return nullptr;
    }
    return zone;
}

std::unique_ptr<icu::TimeZone> currentZone() {
    // ICU caches its default zone; TZ is read here so a change is seen.
    const char* tz = std::getenv("TZ");
    std::string_view name = tz != nullptr ? std::string_view(tz) : std::string_view();
    if (name.starts_with(':')) {
        name.remove_prefix(1);
    }
    if (auto zone = zoneNamed(name)) {
        return zone;
    }
    std::unique_ptr<icu::TimeZone> detected(icu::TimeZone::detectHostTimeZone());
    if (detected && !isUnknownZone(*detected)) {
        return detected;
    }
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
}

[[noreturn]] void calendarFailure(UErrorCode status) {
    throw Error(std::string("The calendar could not be created: ") + u_errorName(status));
}

} // namespace

ZonedCalendar::ZonedCalendar(std::unique_ptr<icu::Calendar> calendar) : calendar_(std::move(calendar)) {}

ZonedCalendar::ZonedCalendar(const icu::Calendar& calendar) : calendar_(calendar.clone()) {}

ZonedCalendar::ZonedCalendar(const ZonedCalendar& other) : calendar_(other.calendar_->clone()) {}

ZonedCalendar& ZonedCalendar::operator=(const ZonedCalendar& other) {
    if (this != &other) {
        calendar_.reset(other.calendar_->clone());
    }
    return *this;
}

ZonedCalendar::~ZonedCalendar() = default;

ZonedCalendar ZonedCalendar::gregorian(std::string_view zoneID) {
    std::unique_ptr<icu::TimeZone> zone = zoneNamed(zoneID);
    if (!zone) {
        zone = currentZone();
    }
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) {
        calendarFailure(status);
    }
    calendar->setFirstDayOfWeek(UCAL_MONDAY);
    calendar->setLenient(false);
    return ZonedCalendar(std::unique_ptr<icu::Calendar>(std::move(calendar)));
}

ZonedCalendar ZonedCalendar::current() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(currentZone().release(), icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar) {
        calendarFailure(status);
    }
    calendar->setLenient(false);
    return ZonedCalendar(std::move(calendar));
}

std::string ZonedCalendar::currentZoneID() {
    icu::UnicodeString id;
    currentZone()->getID(id);
    std::string result;
    id.toUTF8String(result);
    return result;
}

std::string ZonedCalendar::timeZoneID() const {
    icu::UnicodeString id;
    calendar_->getTimeZone().getID(id);
    std::string result;
    id.toUTF8String(result);
    return result;
}

std::optional<ZonedCalendar::Fields> ZonedCalendar::fields(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(date), status);
    Fields result;
    result.year = calendar_->get(UCAL_EXTENDED_YEAR, status);
    if (calendar_->getType() != std::string_view("gregorian")) {
        result.year = calendar_->get(UCAL_YEAR, status);
    }
    result.month = calendar_->get(UCAL_MONTH, status) + 1;
    result.day = calendar_->get(UCAL_DATE, status);
    result.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
    result.minute = calendar_->get(UCAL_MINUTE, status);
    result.second = calendar_->get(UCAL_SECOND, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return result;
}

std::optional<int> ZonedCalendar::weekday(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(date), status);
    const int result = calendar_->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return result;
}

std::optional<Date> ZonedCalendar::startOfDay(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(date), status);
    calendar_->set(UCAL_HOUR_OF_DAY, 0);
    calendar_->set(UCAL_MINUTE, 0);
    calendar_->set(UCAL_SECOND, 0);
    calendar_->set(UCAL_MILLISECOND, 0);
    UDate start = calendar_->getTime(status);
    if (U_FAILURE(status)) {
        // A zone whose clocks skip midnight: the day starts at the first
        // moment that exists.
        std::unique_ptr<icu::Calendar> lenient(calendar_->clone());
        lenient->setLenient(true);
        lenient->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        status = U_ZERO_ERROR;
        lenient->setTime(toUDate(date), status);
        lenient->set(UCAL_HOUR_OF_DAY, 0);
        lenient->set(UCAL_MINUTE, 0);
        lenient->set(UCAL_SECOND, 0);
        lenient->set(UCAL_MILLISECOND, 0);
        start = lenient->getTime(status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
    }
    return fromUDate(start);
}

namespace {

std::optional<Date> adding(icu::Calendar& calendar, Date date, UCalendarDateFields field, int amount) {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    calendar.add(field, amount, status);
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fromUDate(result);
}

} // namespace

std::optional<Date> ZonedCalendar::addingDays(Date date, int days) const {
    return adding(*calendar_, date, UCAL_DATE, days);
}

std::optional<Date> ZonedCalendar::addingMonths(Date date, int months) const {
    return adding(*calendar_, date, UCAL_MONTH, months);
}

std::optional<Date> ZonedCalendar::addingYears(Date date, int years) const {
    return adding(*calendar_, date, UCAL_YEAR, years);
}

std::optional<Date> ZonedCalendar::date(int year, int month, int day, int hour) const {
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->clear();
    calendar_->set(year, month - 1, 1);
    const int lastDay = calendar_->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status) || day > lastDay) {
        return std::nullopt;
    }
    calendar_->set(year, month - 1, day, hour, 0, 0);
    UDate result = calendar_->getTime(status);
    if (U_FAILURE(status)) {
        // The wall time was skipped by a clock change: take the next one.
        std::unique_ptr<icu::Calendar> lenient(calendar_->clone());
        lenient->setLenient(true);
        lenient->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        status = U_ZERO_ERROR;
        lenient->clear();
        lenient->set(year, month - 1, day, hour, 0, 0);
        result = lenient->getTime(status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
    }
    return fromUDate(result);
}

std::optional<std::pair<Date, Date>> ZonedCalendar::weekInterval(Date date) const {
    const auto start = startOfDay(date);
    const auto day = weekday(date);
    if (!start || !day) {
        return std::nullopt;
    }
    const int first = calendar_->getFirstDayOfWeek();
    const int back = (*day - first + 7) % 7;
    const auto weekStart = addingDays(*start, -back);
    if (!weekStart) {
        return std::nullopt;
    }
    const auto weekEnd = addingDays(*weekStart, 7);
    if (!weekEnd) {
        return std::nullopt;
    }
    return std::pair{*weekStart, *weekEnd};
}

std::optional<std::pair<Date, Date>> ZonedCalendar::monthInterval(Date date) const {
    const auto start = startOfDay(date);
    const auto parts = fields(date);
    if (!start || !parts) {
        return std::nullopt;
    }
    const auto monthStart = addingDays(*start, 1 - parts->day);
    if (!monthStart) {
        return std::nullopt;
    }
    const auto monthEnd = addingMonths(*monthStart, 1);
    if (!monthEnd) {
        return std::nullopt;
    }
    return std::pair{*monthStart, *monthEnd};
}

std::optional<int> ZonedCalendar::daysBetween(Date from, Date to) const {
    const auto fromStart = startOfDay(from);
    const auto toStart = startOfDay(to);
    if (!fromStart || !toStart) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(*fromStart), status);
    const int days = calendar_->fieldDifference(toUDate(*toStart), UCAL_DATE, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return days;
}

bool ZonedCalendar::isSameDay(Date a, Date b) const {
    const auto first = fields(a);
    const auto second = fields(b);
    return first && second && first->year == second->year && first->month == second->month &&
           first->day == second->day;
}

} // namespace mirvak
