#pragma once

#include "MirvakCore/archive/library/MeetingEvidence.h"

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The detection facts stored in the manifest of a recording that the
// detector started; its presence marks an automatic capture.
struct DetectionMetadata {
    std::string occurrenceID;
    MeetingEvidence evidence;
    std::string startMode; // "automatic" for automatic starts

    static DetectionMetadata fromJSON(const nlohmann::json& json);


    bool operator==(const DetectionMetadata&) const = default;
};

// JSON form: the three keys, all required.
void to_json(nlohmann::json& json, const DetectionMetadata& metadata);

} // namespace mirvak
