/*
 * Words a query's date range as a short label, picking the format from the granularity and
 * formatting in the given locale and zone.
 */
#include "Mirvak/search-views/PaletteDateLabel.h"

#include "Mirvak/ui/SkeletonDateFormatter.h"

#include <unicode/locid.h>

namespace mirvak {

std::string PaletteDateLabel::userLocale() {
    const std::string name = icu::Locale::getDefault().getName();
    return name == "en_US_POSIX" ? std::string("en_US") : name;
}

std::string PaletteDateLabel::of(const PaletteQuery& query, Date now, const std::string& zoneID,
                                 const std::string& locale) {
    if (!query.dateRange) {
        return {};
    }
    const SkeletonDateFormatter& formatter = SkeletonDateFormatter::forThread(locale, zoneID);
    const Date start = query.dateRange->start;
    switch (query.granularity.value_or(PaletteQuery::Granularity::day)) {
    case PaletteQuery::Granularity::week:
        // The range's end is exclusive, so one second is taken off: an end at midnight on Mar 11
        // shows as Mar 10, not as an extra day.
        return formatter.format("MMMd", start) + " \u2013 " +
               formatter.format("MMMd", Date{query.dateRange->end.secondsSince1970 - 1});
    case PaletteQuery::Granularity::month:
        return formatter.format("MMMMy", start);
    case PaletteQuery::Granularity::day:
        break;
    }
    // Both years are taken in the formatter's zone, so around New Year that zone's calendar
    // decides.
    if (formatter.year(start) == formatter.year(now)) {
        return formatter.format("MMMEd", start);
    }
    return formatter.format("yMMMEd", start);
}

} // namespace mirvak
