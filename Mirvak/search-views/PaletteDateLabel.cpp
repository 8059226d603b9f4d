#include "Mirvak/search-views/PaletteDateLabel.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace mirvak {

namespace {

struct Formatter {
    icu::Locale locale;
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::DateTimePatternGenerator> generator;

    Formatter(const std::string& localeID, const std::string& zoneID)
        : locale(localeID.empty() ? icu::Locale::getDefault() : icu::Locale(localeID.c_str())),
          zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID))) {
        UErrorCode status = U_ZERO_ERROR;
        generator.reset(icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            generator.reset();
        }
    }

    // `date` formatted with the locale's best pattern for `skeleton`.
    std::string format(const char* skeleton, Date date) const {
        if (!generator) {
            return {};
        }
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status)) {
            return {};
        }
        icu::SimpleDateFormat formatter(pattern, locale, status);
        if (U_FAILURE(status)) {
            return {};
        }
        formatter.setTimeZone(*zone);
        icu::UnicodeString text;
        formatter.format(date.secondsSince1970 * 1000.0, text);
        std::string utf8;
        text.toUTF8String(utf8);
        return utf8;
    }

    int year(Date date) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(*zone, locale, status));
        if (U_FAILURE(status)) {
            return 0;
        }
        calendar->setTime(date.secondsSince1970 * 1000.0, status);
        const int value = calendar->get(UCAL_YEAR, status);
        return U_FAILURE(status) ? 0 : value;
    }
};

} // namespace

std::string PaletteDateLabel::userLocale() {
    const std::string name = icu::Locale::getDefault().getName();
    return name == "en_US_POSIX" ? std::string("en_US") : name;
}

std::string PaletteDateLabel::of(const PaletteQuery& query, Date now, const std::string& zoneID,
                                 const std::string& locale) {
    if (!query.dateRange) {
        return {};
    }
    const Formatter formatter(locale, zoneID);
    const Date start = query.dateRange->start;
    switch (query.granularity.value_or(PaletteQuery::Granularity::day)) {
    case PaletteQuery::Granularity::week:
        return formatter.format("MMMd", start) + " \u2013 " +
               formatter.format("MMMd", Date{query.dateRange->end.secondsSince1970 - 1});
    case PaletteQuery::Granularity::month:
        return formatter.format("MMMMy", start);
    case PaletteQuery::Granularity::day:
        break;
    }
    if (formatter.year(start) == formatter.year(now)) {
        return formatter.format("MMMEd", start);
    }
    return formatter.format("yMMMEd", start);
}

} // namespace mirvak
