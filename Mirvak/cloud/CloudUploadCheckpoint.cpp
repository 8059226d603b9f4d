/*
 * Converts an upload's resume point to and from JSON; reading insists on a JSON object with a byte
 * count, while the remote handle may be left out.
 */
#include "Mirvak/cloud/CloudUploadCheckpoint.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

CloudUploadCheckpoint CloudUploadCheckpoint::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    return {json::optional<std::string>(json, "remoteID"), json::required<std::int64_t>(json, "uploadedBytes")};
}

nlohmann::json CloudUploadCheckpoint::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json::setOptional(json, "remoteID", remoteID);
    json["uploadedBytes"] = uploadedBytes;
    return json;
}

} // namespace mirvak
