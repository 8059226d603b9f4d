#pragma once

#include "MirvakCore/artifacts/MomentSuggestion.h"
#include "MirvakCore/artifacts/TimelineClockText.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// A marked moment (a saved note to users): a point on a meeting's timeline
// with an optional title and note, empty when not given. The record itself
// does not enforce its limits; `validate()` and the moments file do.
struct MomentMarker {
    std::string id;
    double offset = 0; // seconds on the meeting's timeline
    std::string title;
    std::string note;

    bool operator==(const MomentMarker&) const = default;

    static constexpr double maximumOffset = maximumTimelineOffset;

    // An id of 1 to 128 characters, a finite offset from 0 to ten years,
    // a title of at most 200 and a note of at most 10,000 characters
    // (user-perceived characters). Throws `CatalogError::invalid` "Invalid
    // moment. Titles can have up to 200 characters and notes up to 10,000.".
    void validate() const;

    // Where playback of the moment's context starts: ten seconds earlier,
    // not before 0.
    double contextStart() const;
    // "m:ss" below an hour, "h:mm:ss" from then on (hours unbounded); an
    // offset that is not a positive finite number shows 0:00 and one beyond
    // the limit shows the limit.
    std::string timestamp() const;
    // The place on a strip as long as the meeting: offset / duration, at
    // most 1; none for an unusable duration or offset.
    std::optional<double> timelineFraction(double duration) const;
    // The title to show: the title trimmed when it holds more than white
    // space, else the suggestion's title as it stands, else "Moment at "
    // and the timestamp.
    std::string displayTitle(const std::optional<MomentSuggestion>& suggestion = std::nullopt) const;

    static MomentMarker fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
