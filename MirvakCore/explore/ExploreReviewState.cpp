/*
 * Reads and writes the review state of one card as a JSON object with four keys. Both directions
 * must use the same key names and the same date form, or states already stored would no longer
 * load.
 */
#include "MirvakCore/explore/ExploreReviewState.h"

#include "MirvakCore/platform/Json.h"

#include <cmath>

namespace mirvak {

ExploreReviewState ExploreReviewState::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    ExploreReviewState state;
    state.interval = json::required<double>(json, "interval");
    // The date goes through the reference-date helpers both here and in toJSON, so it reads back
    // on the same time scale.
    state.due = json::requiredReferenceDate(json, "due");
    state.retired = json::required<bool>(json, "retired");
    state.reviews = json::required<std::int64_t>(json, "reviews");
    return state;
}

nlohmann::json ExploreReviewState::toJSON() const {
    // JSON has no form for these; written as null they would fail to read.
    if (!std::isfinite(interval)) {
        throw json::EncodingError("A review interval that is not finite cannot be written as JSON.");
    }
    nlohmann::json result = nlohmann::json::object();
    result["interval"] = interval;
    result["due"] = json::referenceDate(due);
    result["retired"] = retired;
    result["reviews"] = reviews;
    return result;
}

} // namespace mirvak
