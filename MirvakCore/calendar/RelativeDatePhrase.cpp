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

constexpr std::array<std::pair<UCalendarDateFields, UDateRelativeUnit>, 7> units{{
    {UCAL_YEAR, UDAT_RELATIVE_YEARS},
    {UCAL_MONTH, UDAT_RELATIVE_MONTHS},
    {UCAL_WEEK_OF_YEAR, UDAT_RELATIVE_WEEKS},
    {UCAL_DATE, UDAT_RELATIVE_DAYS},
    {UCAL_HOUR_OF_DAY, UDAT_RELATIVE_HOURS},
    {UCAL_MINUTE, UDAT_RELATIVE_MINUTES},
    {UCAL_SECOND, UDAT_RELATIVE_SECONDS},
}};

} // namespace

std::string RelativeDatePhrase::past(Date date, Date now, const ZonedCalendar& calendar) {
    const Date earlier = std::min(date, now);
    const Date later = std::max(date, now);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> walk(calendar.calendar().clone());
    walk->setTime(earlier.secondsSince1970 * millisecondsPerSecond, status);
    // Each difference moves the calendar on by the whole steps it counted,
    // so the smaller units see only what is left.
    std::int32_t amount = 0;
    UDateRelativeUnit unit = UDAT_RELATIVE_SECONDS;
    for (const auto& [field, relative] : units) {
        amount = walk->fieldDifference(later.secondsSince1970 * millisecondsPerSecond, field, status);
        unit = relative;
        if (U_FAILURE(status) || amount >= 1) {
            break;
        }
    }
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        amount = static_cast<std::int32_t>(std::floor(later.secondsSince1970 - earlier.secondsSince1970));
        unit = UDAT_RELATIVE_SECONDS;
    }
    const icu::Locale locale(calendar.localeName().c_str());
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString phrase;
    formatter.format(static_cast<double>(amount), UDAT_DIRECTION_LAST, unit, phrase, status);
    std::string result;
    if (U_SUCCESS(status)) {
        phrase.toUTF8String(result);
    }
    return result;
}

} // namespace mirvak
