/*
 * Checks a marked moment, derives what is shown and played for it, and converts it to and from
 * JSON. The derived values do not depend on validation having run: they clamp or reject unsuitable
 * numbers themselves. Reading from JSON requires all four fields but leaves their limits to a
 * separate validate call.
 */
#include "MirvakCore/artifacts/MomentMarker.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>


namespace mirvak {

void MomentMarker::validate() const {
    // The finite test is needed beside the range, and it rejects NaN and infinity alike.
    const bool valid = !id.empty() && text::characterCount(id) <= 128 && std::isfinite(offset) && offset >= 0 &&
                       offset <= maximumOffset && text::characterCount(title) <= 200 &&
                       text::characterCount(note) <= 10'000;
    if (!valid) {
        throw CatalogError::invalid("Invalid moment. Titles can have up to 200 characters and notes up to 10,000.");
    }
}

double MomentMarker::contextStart() const {
    // An offset of 25 gives 15, and one of 4 gives 0.
    return std::max(offset - 10, 0.0);
}

std::string MomentMarker::timestamp() const {
    return timelineClockText(offset);
}

std::optional<double> MomentMarker::timelineFraction(double duration) const {
    // Testing the duration first keeps the division below from dividing by zero.
    if (!std::isfinite(duration) || !(duration > 0) || !std::isfinite(offset) || offset < 0) {
        return std::nullopt;
    }
    // A moment at 30 of 120 seconds gives 0.25; one at 90 of 60 is held at 1.
    return std::min(offset / duration, 1.0);
}

std::string MomentMarker::displayTitle(const std::optional<MomentSuggestion>& suggestion) const {
    std::string trimmed = text::trimmed(title);
    if (!trimmed.empty()) {
        return trimmed;
    }
    if (suggestion) {
        return suggestion->title;
    }
    return "Moment at " + timestamp();
}

MomentMarker MomentMarker::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    MomentMarker marker;
    marker.id = json::required<std::string>(value, "id");
    marker.offset = json::required<double>(value, "offset");
    marker.title = json::required<std::string>(value, "title");
    marker.note = json::required<std::string>(value, "note");
    return marker;
}

nlohmann::json MomentMarker::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["id"] = id;
    value["offset"] = offset;
    value["title"] = title;
    value["note"] = note;
    return value;
}

} // namespace mirvak
