#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/calendar.h>

namespace mirvak {

// Calendar arithmetic in one time zone, over an ICU calendar: days,
// weekdays, week and month intervals, and points formed from fields. Adding
// days keeps local midnight at local midnight across daylight-saving
// changes. Fields are never wrapped: forming 29 February of a common year
// or 31 April gives no value. Failures give no value; nothing throws apart
// from creating the calendar.
//
// A plain value (copies clone the ICU calendar); one object must not be
// used by two threads at once.
class ZonedCalendar {
public:
    // A Gregorian calendar whose weeks start on Monday, in the zone `zoneID`
    // names, or in the machine's current zone (TZ read afresh) when the name
    // is empty or no known zone.
    static ZonedCalendar gregorian(std::string_view zoneID);
    // The user's current calendar: the default locale's calendar system and
    // first weekday, in the machine's current zone.
    static ZonedCalendar current();
    // The calendar of the locale `locale` names (its calendar system and
    // first weekday: en_US weeks start on Sunday, en_GB ones on Monday) in
    // the zone `zoneID` names; an empty locale is the user's, an empty or
    // unknown zone the machine's current one.
    static ZonedCalendar make(std::string_view zoneID, std::string_view locale);
    // A copy of any ICU calendar, with its zone, year numbering and weeks.
    explicit ZonedCalendar(const icu::Calendar& calendar);

    ZonedCalendar(const ZonedCalendar& other);
    ZonedCalendar& operator=(const ZonedCalendar& other);
    ZonedCalendar(ZonedCalendar&&) noexcept = default;
    ZonedCalendar& operator=(ZonedCalendar&&) noexcept = default;
    ~ZonedCalendar();

    // The machine's current zone identifier, TZ read afresh ("UTC" when
    // nothing else can be found).
    static std::string currentZoneID();

    std::string timeZoneID() const;
    // The locale the calendar was made for ("en_US"); its dates are written
    // in that locale's forms.
    const std::string& localeName() const { return locale_; }
    // 1 Sunday ... 7 Saturday.
    int firstWeekday() const;
    // The locale's short weekday names, Sunday's first (7 of them; empty
    // when the locale has none).
    std::vector<std::string> shortWeekdaySymbols() const;
    // The locale's full weekday names ("Monday"), in the same order and
    // with the same fallback.
    std::vector<std::string> weekdaySymbols() const;
    // The zone's short generic name in the calendar's locale ("ET"), or its
    // identifier when the locale has no such name.
    std::string timeZoneShortGenericName() const;
    // The zone's short name at `date`, with daylight time as the zone has
    // it then ("EST", "EDT"); empty when there is none.
    std::string timeZoneAbbreviation(Date date) const;

    struct Fields {
        int year = 0;  // in the calendar's own year numbering
        int month = 0; // 1...12
        int day = 0;   // 1...31
        int hour = 0;
        int minute = 0;
        int second = 0;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    std::optional<Fields> fields(Date date) const;
    // 1 Sunday ... 7 Saturday.
    std::optional<int> weekday(Date date) const;
    // The first moment of the day holding `date`: local midnight, or the
    // first moment that exists when a clock change skips midnight, or the
    // earlier of two midnights when a change repeats it.
    std::optional<Date> startOfDay(Date date) const;
    // [start, end) of the day holding `date`: 23 or 25 hours long on the
    // days of a clock change.
    std::optional<std::pair<Date, Date>> dayInterval(Date date) const;
    std::optional<Date> addingDays(Date date, int days) const;
    // Whole weeks of the year: the weekday and the time of day are kept.
    std::optional<Date> addingWeeks(Date date, int weeks) const;
    std::optional<Date> addingMonths(Date date, int months) const;
    std::optional<Date> addingYears(Date date, int years) const;
    // The point of the given local wall time; no value for a day that does
    // not exist in that month or a minute outside 0...59. A wall time a
    // clock change skips gives the next valid one; one it repeats gives the
    // first of the two instants.
    std::optional<Date> date(int year, int month, int day, int hour = 0, int minute = 0) const;
    // [start, end) of the week (from the calendar's first weekday) and of
    // the month holding `date`.
    std::optional<std::pair<Date, Date>> weekInterval(Date date) const;
    std::optional<std::pair<Date, Date>> monthInterval(Date date) const;
    // How many days the month holding `date` has.
    std::optional<int> daysInMonth(Date date) const;
    // Whole calendar days from the day of `from` to the day of `to`.
    std::optional<int> daysBetween(Date from, Date to) const;
    // Whole weeks from `from` to `to` (the difference of their week-of-year
    // fields, negative when `to` is earlier).
    std::optional<int> weeksBetween(Date from, Date to) const;
    // Whole calendar months from `from` to `to`: how many months can be
    // added to `from` without passing `to` (negative when `to` is earlier).
    std::optional<int> monthsBetween(Date from, Date to) const;
    // The Julian day number of the local day holding `date`: it steps by one
    // at each local midnight.
    std::optional<std::int64_t> julianDay(Date date) const;
    // [start, end) of the clock hour holding `date`.
    std::optional<std::pair<Date, Date>> hourInterval(Date date) const;
    // Whether `date` lies on one of the locale's weekend days (Saturday and
    // Sunday for en_US, Friday and Saturday where the week ends so).
    bool isWeekend(Date date) const;
    bool isSameDay(Date a, Date b) const;
    bool isSameMonth(Date a, Date b) const;

    const icu::Calendar& calendar() const { return *calendar_; }

private:
    ZonedCalendar(std::unique_ptr<icu::Calendar> calendar, std::string locale);
    std::unique_ptr<icu::Calendar> calendar_;
    std::string locale_;
};

} // namespace mirvak
