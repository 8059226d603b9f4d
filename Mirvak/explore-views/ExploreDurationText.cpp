/*
 * Turns seconds into a short label by rounding to whole minutes first and splitting off the hours
 * afterwards.
 */
#include "Mirvak/explore-views/ExploreDurationText.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace mirvak {

std::string exploreDurationText(double seconds) {
    if (seconds > 0 && seconds < 60) {
        return "<1 min";
    }
    const double rounded = std::round(seconds / 60);
    // 2^62 minutes: far beyond any recording, and safe to convert.
    if (!std::isfinite(rounded) || std::abs(rounded) > 4.6e18) {
        return "0 min";
    }
    const auto minutes = static_cast<std::int64_t>(rounded);
    // The split works on the rounded minutes, so the rest stays below 60: 3599 s rounds to 60
    // minutes and reads "1 h".
    if (minutes > 59) {
        const std::int64_t hours = minutes / 60;
        const std::int64_t rest = minutes % 60;
        return rest == 0 ? fmt::format("{} h", hours) : fmt::format("{} h {} min", hours, rest);
    }
    return fmt::format("{} min", minutes);
}

} // namespace mirvak
