#pragma once

#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// A half-open span of time [start, end).
struct PaletteDateRange {
    Date start;
    Date end;
    bool contains(Date date) const { return start <= date && date < end; }
    friend bool operator==(const PaletteDateRange&, const PaletteDateRange&) = default;
};

// Palette text split into the search text and an optional date: `text` is
// `raw` without the date phrase (white space normalised), or `raw` itself
// when no date was found. `dateRange`, `granularity` and `datePhrase` are
// all present or all absent.
struct PaletteQuery {
    enum class Granularity { day, week, month };

    std::string raw;
    std::string text;
    std::optional<PaletteDateRange> dateRange;
    std::optional<Granularity> granularity;
    std::optional<std::string> datePhrase; // as typed, not folded

    static PaletteQuery plain(std::string raw);

    // No date range and only white space as text. A query holding only a
    // date is not empty.
    bool isEmpty() const;

    friend bool operator==(const PaletteQuery&, const PaletteQuery&) = default;
};

std::string toString(PaletteQuery::Granularity granularity);
// Nothing for any text but "day", "week" and "month".
std::optional<PaletteQuery::Granularity> parseGranularity(std::string_view text);

} // namespace mirvak
