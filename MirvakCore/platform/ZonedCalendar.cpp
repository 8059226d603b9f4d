#include "MirvakCore/platform/ZonedCalendar.h"

#include "MirvakCore/platform/Error.h"

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/tznames.h>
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

ZonedCalendar::ZonedCalendar(std::unique_ptr<icu::Calendar> calendar, std::string locale)
    : calendar_(std::move(calendar)), locale_(std::move(locale)) {}

ZonedCalendar::ZonedCalendar(const icu::Calendar& calendar) : calendar_(calendar.clone()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale valid = calendar.getLocale(ULOC_VALID_LOCALE, status);
    locale_ = U_SUCCESS(status) && !valid.isBogus() && *valid.getName() != '\0' ? valid.getName()
                                                                                : icu::Locale::getDefault().getName();
}

ZonedCalendar::ZonedCalendar(const ZonedCalendar& other)
    : calendar_(other.calendar_->clone()), locale_(other.locale_) {}

ZonedCalendar& ZonedCalendar::operator=(const ZonedCalendar& other) {
    if (this != &other) {
        calendar_.reset(other.calendar_->clone());
        locale_ = other.locale_;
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
    return ZonedCalendar(std::unique_ptr<icu::Calendar>(std::move(calendar)), "en_US_POSIX");
}

ZonedCalendar ZonedCalendar::current() { return make({}, {}); }

ZonedCalendar ZonedCalendar::make(std::string_view zoneID, std::string_view locale) {
    std::unique_ptr<icu::TimeZone> zone = zoneNamed(zoneID);
    if (!zone) {
        zone = currentZone();
    }
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), chosen, status));
    if (U_FAILURE(status) || !calendar) {
        calendarFailure(status);
    }
    calendar->setLenient(false);
    return ZonedCalendar(std::move(calendar), chosen.getName());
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
    // Where a clock change repeats midnight the day begins at the first
    // one; ICU would otherwise take the later, handing the first hour of
    // the day to the day before.
    const UCalendarWallTimeOption repeated = calendar_->getRepeatedWallTimeOption();
    calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    UDate start = calendar_->getTime(status);
    calendar_->setRepeatedWallTimeOption(repeated);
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

std::optional<std::pair<Date, Date>> ZonedCalendar::dayInterval(Date date) const {
    const auto start = startOfDay(date);
    if (!start) {
        return std::nullopt;
    }
    // The next day's start: a day later on the clock, then back to that
    // day's first moment (its midnight may be skipped or repeated).
    const auto next = addingDays(*start, 1);
    if (!next) {
        return std::nullopt;
    }
    const auto end = startOfDay(*next);
    if (!end || !(end->secondsSince1970 > start->secondsSince1970)) {
        return std::nullopt;
    }
    return std::pair{*start, *end};
}

int ZonedCalendar::firstWeekday() const { return calendar_->getFirstDayOfWeek(); }

namespace {

// ICU's lists are indexed by weekday number: entry 0 is empty.
std::vector<std::string> weekdayNames(const std::string& locale, icu::DateFormatSymbols::DtWidthType width) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status)) {
        return {};
    }
    std::int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width);
    if (!names || count < 8) {
        return {};
    }
    std::vector<std::string> result;
    for (int weekday = UCAL_SUNDAY; weekday <= UCAL_SATURDAY; ++weekday) {
        std::string name;
        names[weekday].toUTF8String(name);
        result.push_back(std::move(name));
    }
    return result;
}

} // namespace

std::vector<std::string> ZonedCalendar::shortWeekdaySymbols() const {
    return weekdayNames(locale_, icu::DateFormatSymbols::ABBREVIATED);
}

std::vector<std::string> ZonedCalendar::weekdaySymbols() const {
    return weekdayNames(locale_, icu::DateFormatSymbols::WIDE);
}

std::string ZonedCalendar::timeZoneShortGenericName() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(icu::Locale(locale_.c_str()), status));
    if (U_SUCCESS(status) && names) {
        icu::UnicodeString id;
        calendar_->getTimeZone().getID(id);
        icu::UnicodeString canonical;
        UBool isSystem = false;
        icu::TimeZone::getCanonicalID(id, canonical, isSystem, status);
        if (U_FAILURE(status)) {
            canonical = id;
        }
        icu::UnicodeString name;
        names->getDisplayName(canonical, UTZNM_SHORT_GENERIC, icu::Calendar::getNow(), name);
        if (!name.isBogus() && !name.isEmpty()) {
            std::string result;
            name.toUTF8String(result);
            return result;
        }
    }
    return timeZoneID();
}

std::string ZonedCalendar::timeZoneAbbreviation(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) {
        return {};
    }
    const icu::TimeZone& zone = calendar_->getTimeZone();
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(toUDate(date), false, raw, dst, status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString name;
    zone.getDisplayName(dst != 0, icu::TimeZone::SHORT, icu::Locale(locale_.c_str()), name);
    std::string result;
    name.toUTF8String(result);
    return result;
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

std::optional<Date> ZonedCalendar::addingWeeks(Date date, int weeks) const {
    return adding(*calendar_, date, UCAL_WEEK_OF_YEAR, weeks);
}

std::optional<Date> ZonedCalendar::addingMonths(Date date, int months) const {
    return adding(*calendar_, date, UCAL_MONTH, months);
}

std::optional<Date> ZonedCalendar::addingYears(Date date, int years) const {
    return adding(*calendar_, date, UCAL_YEAR, years);
}

std::optional<Date> ZonedCalendar::date(int year, int month, int day, int hour, int minute) const {
    if (month < 1 || month > 12 || day < 1 || day > 31 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->clear();
    calendar_->set(year, month - 1, 1);
    const int lastDay = calendar_->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status) || day > lastDay) {
        return std::nullopt;
    }
    calendar_->set(year, month - 1, day, hour, minute, 0);
    // An hour a clock change repeats names its first instant; ICU would
    // otherwise take the later one.
    const UCalendarWallTimeOption repeated = calendar_->getRepeatedWallTimeOption();
    calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    UDate result = calendar_->getTime(status);
    calendar_->setRepeatedWallTimeOption(repeated);
    if (U_FAILURE(status)) {
        // The wall time was skipped by a clock change: take the next one.
        std::unique_ptr<icu::Calendar> lenient(calendar_->clone());
        lenient->setLenient(true);
        lenient->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        lenient->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        status = U_ZERO_ERROR;
        lenient->clear();
        lenient->set(year, month - 1, day, hour, minute, 0);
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
    // Each end goes back to its day's first moment, for weeks that begin
    // on a day whose midnight a clock change skips or repeats.
    const auto weekStart = startOfDay(addingDays(*start, -back).value_or(Date{NAN}));
    if (!weekStart) {
        return std::nullopt;
    }
    const auto weekEnd = startOfDay(addingDays(*weekStart, 7).value_or(Date{NAN}));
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
    const auto monthStart = startOfDay(addingDays(*start, 1 - parts->day).value_or(Date{NAN}));
    if (!monthStart) {
        return std::nullopt;
    }
    const auto monthEnd = startOfDay(addingMonths(*monthStart, 1).value_or(Date{NAN}));
    if (!monthEnd) {
        return std::nullopt;
    }
    return std::pair{*monthStart, *monthEnd};
}

std::optional<int> ZonedCalendar::daysInMonth(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(date), status);
    const int days = calendar_->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status) || days < 1) {
        return std::nullopt;
    }
    return days;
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

std::optional<int> ZonedCalendar::weeksBetween(Date from, Date to) const {
    if (!std::isfinite(from.secondsSince1970) || !std::isfinite(to.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(from), status);
    const int weeks = calendar_->fieldDifference(toUDate(to), UCAL_WEEK_OF_YEAR, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return weeks;
}

std::optional<int> ZonedCalendar::monthsBetween(Date from, Date to) const {
    if (!std::isfinite(from.secondsSince1970) || !std::isfinite(to.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(from), status);
    const int months = calendar_->fieldDifference(toUDate(to), UCAL_MONTH, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return months;
}

std::optional<std::int64_t> ZonedCalendar::julianDay(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(toUDate(date), status);
    const int day = calendar_->get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return day;
}

std::optional<std::pair<Date, Date>> ZonedCalendar::hourInterval(Date date) const {
    const auto parts = fields(date);
    if (!parts) {
        return std::nullopt;
    }
    // Back by the clock's minutes and seconds rather than setting them to
    // 0: in an hour a clock change repeats, ICU would resolve the wall time
    // to one of the two instants, not necessarily the one holding `date`.
    UErrorCode status = U_ZERO_ERROR;
    const int milliseconds = calendar_->get(UCAL_MILLISECOND, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const double intoHour = (parts->minute * 60.0 + parts->second) * millisecondsPerSecond + milliseconds;
    const double start = (std::floor(toUDate(date)) - intoHour) / millisecondsPerSecond;
    return std::pair{Date{start}, Date{start + 3600}};
}

bool ZonedCalendar::isWeekend(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const bool weekend = calendar_->isWeekend(toUDate(date), status);
    return U_SUCCESS(status) && weekend;
}

bool ZonedCalendar::isSameDay(Date a, Date b) const {
    const auto first = fields(a);
    const auto second = fields(b);
    return first && second && first->year == second->year && first->month == second->month &&
           first->day == second->day;
}

bool ZonedCalendar::isSameMonth(Date a, Date b) const {
    const auto first = fields(a);
    const auto second = fields(b);
    return first && second && first->year == second->year && first->month == second->month;
}

} // namespace mirvak
