/*
 * Builds a range only when the three numbers fit together.
 */
#include "MirvakCore/search/ReviewRepeatRange.h"

#include <cmath>

namespace mirvak {

std::optional<ReviewRepeatRange> ReviewRepeatRange::make(double start, double end, double duration) {
    // NaN compares false with everything, so it would slip past the range tests below.
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(duration) || !(duration > 0)) {
        return std::nullopt;
    }
    if (start < 0 || end > duration || end - start < minimumLength) {
        return std::nullopt;
    }
    return ReviewRepeatRange(start, end);
}

} // namespace mirvak
