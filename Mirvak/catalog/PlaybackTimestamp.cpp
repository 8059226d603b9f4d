/*
 * Turns an offset in seconds into a clock label, dropping the fraction first so that 59.9 reads
 * 0:59.
 */
#include "Mirvak/catalog/PlaybackTimestamp.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace mirvak {

std::string playbackTimestamp(double seconds, bool padsMinutes) {
    std::int64_t whole = 0;
    if (std::isfinite(seconds) && seconds > 0) {
        const double floored = std::floor(seconds);
        // Casting a double beyond the 64-bit range is undefined, so huge values are capped before
        // the cast.
        whole = floored >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(floored);
    }
    if (whole >= 3600) {
        return fmt::format("{}:{:02}:{:02}", whole / 3600, (whole / 60) % 60, whole % 60);
    }
    return padsMinutes ? fmt::format("{:02}:{:02}", whole / 60, whole % 60)
                       : fmt::format("{}:{:02}", whole / 60, whole % 60);
}

} // namespace mirvak
