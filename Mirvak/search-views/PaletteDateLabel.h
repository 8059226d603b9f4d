#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/search/PaletteQuery.h"

#include <string>

namespace mirvak {

// The text that names an interpreted query's date range in the palette
// ("Mar 4 – Mar 10", "March 2024", "Tue, Mar 5"), in the user's locale and
// the interpreter calendar's zone.
struct PaletteDateLabel {
    // Empty without a date range. Week: start and the range's last second
    // as abbreviated month and day, joined by " – "; month: full month name
    // and year; day (or no granularity): abbreviated weekday, month and day,
    // with the year when it is not the year of `now` in that zone. `locale`
    // is an ICU locale id (empty: the user's); `zoneID` an Olson zone.
    static std::string of(const PaletteQuery& query, Date now, const std::string& zoneID, const std::string& locale);
    // The user's ICU locale id; "en_US" for the bare POSIX locale.
    static std::string userLocale();
};

} // namespace mirvak
