/*
 * Finds the confidence of a raw number by searching the list of them all, and gives each its
 * title.
 */
#include "MirvakCore/explore/ExploreDecisionConfidence.h"

namespace mirvak {

std::optional<ExploreDecisionConfidence> exploreDecisionConfidence(std::int64_t raw) {
    // Compared as 64-bit numbers, 256 gives none; cast straight to the 8-bit enum it would wrap to
    // 0, possible.
    for (ExploreDecisionConfidence confidence : allExploreDecisionConfidences) {
        if (rawValue(confidence) == raw) {
            return confidence;
        }
    }
    return std::nullopt;
}

std::string_view title(ExploreDecisionConfidence confidence) {
    switch (confidence) {
    case ExploreDecisionConfidence::possible:
        return "Possible";
    case ExploreDecisionConfidence::strong:
        return "Said";
    case ExploreDecisionConfidence::summary:
        return "Summary";
    }
    return "Possible";
}

} // namespace mirvak
