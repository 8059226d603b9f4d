/*
 * Turns raw similarities into calibrated scores, forces search options into range as they are
 * constructed, and builds result ids from meeting, source and start time.
 */
#include "MirvakCore/search/SemanticSearchValues.h"

#include <charconv>
#include <cmath>

namespace mirvak {

float SemanticQueryVector::score(float similarity) const {
    float b = baseline;
    if (b <= -0.5f) {
        b = -0.5f;
    } else if (b > 0.95f) {
        b = 0.95f;
    }
    // With baseline 0.6 and weight 1, a similarity of 0.8 scores 0.5; one below the baseline
    // scores negative. The upper clamp keeps the divisor from reaching zero.
    return weight * ((similarity - b) / (1.0f - b));
}

SemanticSearchOptions::SemanticSearchOptions(std::int64_t limit, float minimumScore, std::int64_t maximumPerMeeting,
                                             double overlapTolerance)
    : limit(limit < 1 ? 1 : limit),
      minimumScore(minimumScore),
      maximumPerMeeting(maximumPerMeeting < 1 ? 1 : maximumPerMeeting),
      overlapTolerance(overlapTolerance >= 0 ? overlapTolerance : 0) {}

std::string SemanticSearchResult::id() const {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, start);
    std::string number(buffer, written.ptr);
    // A start of 12 is written as "12" and needs the suffix; 12.5, 1e+20, infinities and NaN stay
    // as written.
    if (std::isfinite(start) && number.find_first_of(".e") == std::string::npos) {
        number += ".0";
    }
    return meetingID + "|" + sourceID + "|" + number;
}

} // namespace mirvak
