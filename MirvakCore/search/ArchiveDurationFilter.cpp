/*
 * Sorts a meeting's length into the duration buckets of the archive filter and gives each bucket a
 * stored name and a display title. Parsing looks for the text that toString gives, so titles can
 * change without affecting stored names.
 */
#include "MirvakCore/search/ArchiveDurationFilter.h"

#include <cmath>

namespace mirvak {

std::string_view toString(ArchiveDurationFilter filter) {
    switch (filter) {
    case ArchiveDurationFilter::any: return "any";
    case ArchiveDurationFilter::under15Minutes: return "under15Minutes";
    case ArchiveDurationFilter::fifteenTo60Minutes: return "fifteenTo60Minutes";
    case ArchiveDurationFilter::over60Minutes: return "over60Minutes";
    }
    return "any";
}

std::optional<ArchiveDurationFilter> parseArchiveDurationFilter(std::string_view raw) {
    for (ArchiveDurationFilter filter : allArchiveDurationFilters) {
        if (toString(filter) == raw) {
            return filter;
        }
    }
    return std::nullopt;
}

std::string_view title(ArchiveDurationFilter filter) {
    switch (filter) {
    case ArchiveDurationFilter::any: return "Any duration";
    case ArchiveDurationFilter::under15Minutes: return "Under 15 minutes";
    case ArchiveDurationFilter::fifteenTo60Minutes: return "15\u201360 minutes";
    case ArchiveDurationFilter::over60Minutes: return "Over 60 minutes";
    }
    return "Any duration";
}

bool includes(ArchiveDurationFilter filter, double durationSeconds) {
    // Tested ahead of the switch so that `any` refuses such values too.
    if (!std::isfinite(durationSeconds) || durationSeconds < 0) {
        return false;
    }
    switch (filter) {
    case ArchiveDurationFilter::any: return true;
    case ArchiveDurationFilter::under15Minutes: return durationSeconds < 900;
    // Both limits belong to this bucket and the neighbours compare strictly, so a valid length
    // falls into exactly one of the three: 899.9 is under, 900 and 3600 are here, 3600.5 is over.
    case ArchiveDurationFilter::fifteenTo60Minutes: return durationSeconds >= 900 && durationSeconds <= 3600;
    case ArchiveDurationFilter::over60Minutes: return durationSeconds > 3600;
    }
    return false;
}

} // namespace mirvak
