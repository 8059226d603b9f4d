/*
 * Clamps an offset in seconds, then splits its whole seconds into clock fields.
 */
#include "MirvakCore/artifacts/TimelineClockText.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace mirvak {

std::string timelineClockText(double offset) {
    double t = offset;
    // Infinity counts as unusable and gives 0:00, not the limit.
    if (!std::isfinite(t) || t <= 0) {
        t = 0;
    } else if (t > maximumTimelineOffset) {
        t = maximumTimelineOffset;
    }
    // The clamping above keeps the value in range for this cast; 3725.9 becomes 3725, shown as
    // 1:02:05.
    const auto n = static_cast<std::int64_t>(t);
    if (n < 3600) {
        return fmt::format("{}:{:02}", n / 60, n % 60);
    }
    return fmt::format("{}:{:02}:{:02}", n / 3600, (n / 60) % 60, n % 60);
}

} // namespace mirvak
