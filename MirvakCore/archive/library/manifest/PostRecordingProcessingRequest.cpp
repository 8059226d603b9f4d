/*
 * Writes and reads the processing request as a JSON object whose time is ISO 8601 text and whose
 * fingerprint is optional.
 */
#include "MirvakCore/archive/library/manifest/PostRecordingProcessingRequest.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

void to_json(nlohmann::json& json, const PostRecordingProcessingRequest& request) {
    json = nlohmann::json::object();
    json["requestedAt"] = json::iso8601(request.requestedAt);
    // A request without a fingerprint must stay distinguishable from one with an empty text, so
    // the optional is passed on whole rather than replaced by a default.
    json::setOptional(json, "summarySettingsFingerprint", request.summarySettingsFingerprint);
}

PostRecordingProcessingRequest PostRecordingProcessingRequest::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    PostRecordingProcessingRequest request;
    request.requestedAt = json::requiredDate(json, "requestedAt");
    request.summarySettingsFingerprint = json::optional<std::string>(json, "summarySettingsFingerprint");
    return request;
}

} // namespace mirvak
