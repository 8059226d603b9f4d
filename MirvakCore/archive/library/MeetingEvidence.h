#pragma once

#include "MirvakCore/archive/library/MeetingProvider.h"

#include <nlohmann/json.hpp>

namespace mirvak {

// One observation of a meeting as a manifest stores it under
// `detection.evidence`. The archive reads only the provider; every other
// member of the stored object is kept as it was read and written back
// unchanged, so that loading and saving a manifest never loses detection
// facts.
struct MeetingEvidence {
    MeetingProvider provider = MeetingProvider::meet;
    // The whole stored object, `provider` included.
    nlohmann::json object = nlohmann::json::object();

    explicit MeetingEvidence(MeetingProvider provider = MeetingProvider::meet);

    static MeetingEvidence fromJSON(const nlohmann::json& json);


    bool operator==(const MeetingEvidence&) const = default;
};

// Reading requires an object with a valid `provider`.
void to_json(nlohmann::json& json, const MeetingEvidence& evidence);

} // namespace mirvak
