#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Where one rediscovery card stands in its spaced review, stored in the
// Explore user state under the card's key. A card never answered has no
// state at all.
struct ExploreReviewState {
    // Days; the spacing the next "still relevant" answer uses.
    double interval = 0;
    // When the card is next due.
    Date due;
    // Answered "resolved": the card never comes back.
    bool retired = false;
    // How many "still relevant" and "resolved" answers it has had.
    std::int64_t reviews = 0;

    // {"interval": number, "due": seconds since 2001-01-01 as a number,
    // "retired": boolean, "reviews": integer}. Reading is strict: each of the
    // four must be present and of its type (DecodingError); other keys are
    // ignored. Writing an interval or a due date that is not finite throws
    // EncodingError.
    static ExploreReviewState fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const ExploreReviewState&) const = default;
};

} // namespace mirvak
