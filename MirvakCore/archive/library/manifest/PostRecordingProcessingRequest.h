#pragma once

#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The user's request to process a recording once it has finished, stored
// in the manifest under `postRecordingProcessing`.
struct PostRecordingProcessingRequest {
    Date requestedAt;
    // The summary settings in force when the user asked, so that a later
    // change of settings can be noticed.
    std::optional<std::string> summarySettingsFingerprint;

    static PostRecordingProcessingRequest fromJSON(const nlohmann::json& json);


    bool operator==(const PostRecordingProcessingRequest&) const = default;
};

void to_json(nlohmann::json& json, const PostRecordingProcessingRequest& request);

} // namespace mirvak
