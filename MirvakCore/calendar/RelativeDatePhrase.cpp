#include "MirvakCore/calendar/RelativeDatePhrase.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

constexpr double millisecondsPerSecond = 1000.0;

// The calendar fields from the largest down, each with its unit in the
// numeric and in the named form.
struct Unit {
    UCalendarDateFields field;
    UDateRelativeUnit numeric;
    URelativeDateTimeUnit named;
};

constexpr std::array<Unit, 7> units{{
    {UCAL_YEAR, UDAT_RELATIVE_YEARS, UDAT_REL_UNIT_YEAR},
    {UCAL_MONTH, UDAT_RELATIVE_MONTHS, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_RELATIVE_WEEKS, UDAT_REL_UNIT_WEEK},
    {UCAL_DATE, UDAT_RELATIVE_DAYS, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_RELATIVE_HOURS, UDAT_REL_UNIT_HOUR},
    {UCAL_MINUTE, UDAT_RELATIVE_MINUTES, UDAT_REL_UNIT_MINUTE},
    {UCAL_SECOND, UDAT_RELATIVE_SECONDS, UDAT_REL_UNIT_SECOND},
}};

struct Step {
    std::int32_t amount = 0;
    const Unit* unit = &units.back();
};

// The largest unit in which the two moments differ by at least one whole
// step, and how many; whole seconds when the calendar cannot tell.
Step largestStep(Date date, Date now, const ZonedCalendar& calendar) {
    const Date earlier = std::min(date, now);
    const Date later = std::max(date, now);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> walk(calendar.calendar().clone());
    walk->setTime(earlier.secondsSince1970 * millisecondsPerSecond, status);
    // Each difference moves the calendar on by the whole steps it counted,
    // so the smaller units see only what is left.
    Step step;
    for (const Unit& unit : units) {
        step.amount = walk->fieldDifference(later.secondsSince1970 * millisecondsPerSecond, unit.field, status);
        step.unit = &unit;
        if (U_FAILURE(status) || step.amount >= 1) {
            break;
        }
    }
    if (U_FAILURE(status)) {
        step.amount = static_cast<std::int32_t>(std::floor(later.secondsSince1970 - earlier.secondsSince1970));
        step.unit = &units.back();
    }
    return step;
}

// One long-style formatter per thread and locale: making one loads the
// locale's data, and lists of people or meetings ask for many phrases.
icu::RelativeDateTimeFormatter* formatterFor(const std::string& locale) {
    thread_local std::string madeFor;
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    if (!formatter || madeFor != locale) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(locale.c_str()), nullptr,
                                                                     UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                                                     status);
        formatter = U_SUCCESS(status) ? std::move(made) : nullptr;
        madeFor = locale;
    }
    return formatter.get();
}

std::string utf8(const icu::UnicodeString& phrase, UErrorCode status) {
    std::string result;
    if (U_SUCCESS(status)) {
        phrase.toUTF8String(result);
    }
    return result;
}

} // namespace

std::string RelativeDatePhrase::past(Date date, Date now, const ZonedCalendar& calendar) {
    const Step step = largestStep(date, now, calendar);
    icu::RelativeDateTimeFormatter* formatter = formatterFor(calendar.localeName());
    if (!formatter) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString phrase;
    formatter->format(static_cast<double>(step.amount), UDAT_DIRECTION_LAST, step.unit->numeric, phrase, status);
    return utf8(phrase, status);
}

std::string RelativeDatePhrase::named(Date date, Date now, const ZonedCalendar& calendar) {
    const Step step = largestStep(date, now, calendar);
    icu::RelativeDateTimeFormatter* formatter = formatterFor(calendar.localeName());
    if (!formatter) {
        return {};
    }
    const double offset = date < now ? -static_cast<double>(step.amount) : static_cast<double>(step.amount);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString phrase;
    formatter->format(offset, step.unit->named, phrase, status);
    return utf8(phrase, status);
}

} // namespace mirvak
