/*
 * Builds a query without a date from typed text, tells whether a query is empty, and converts
 * granularities to and from their English words. toString and parseGranularity mirror each other,
 * so a new granularity needs its word in both.
 */
#include "MirvakCore/search/PaletteQuery.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak {

PaletteQuery PaletteQuery::plain(std::string raw) {
    PaletteQuery query;
    // Copied before raw is moved from; in the other order text would receive an unspecified value.
    query.text = raw;
    query.raw = std::move(raw);
    return query;
}

bool PaletteQuery::isEmpty() const {
    return !dateRange && text::trimmed(text).empty();
}

std::string toString(PaletteQuery::Granularity granularity) {
    switch (granularity) {
    case PaletteQuery::Granularity::day:
        return "day";
    case PaletteQuery::Granularity::week:
        return "week";
    case PaletteQuery::Granularity::month:
        return "month";
    }
    return "day";
}

std::optional<PaletteQuery::Granularity> parseGranularity(std::string_view text) {
    if (text == "day") {
        return PaletteQuery::Granularity::day;
    }
    if (text == "week") {
        return PaletteQuery::Granularity::week;
    }
    if (text == "month") {
        return PaletteQuery::Granularity::month;
    }
    return std::nullopt;
}

} // namespace mirvak
