/*
 * Converts a package record to and from a JSON object; reading requires all of "url", "bytes" and
 * "sha256", so both directions must keep the same keys.
 */
#include "Mirvak/cloud/CloudPreparedPackage.h"

#include "Mirvak/cloud/CloudQueueJson.h"

namespace mirvak {

CloudPreparedPackage CloudPreparedPackage::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    return {cloudjson::requiredFileUrl(json, "url"), json::required<std::int64_t>(json, "bytes"),
            json::required<std::string>(json, "sha256")};
}

nlohmann::json CloudPreparedPackage::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    // The package is a file, so its URL is written without a final "/".
    json["url"] = cloudjson::fileUrl(url, false);
    json["bytes"] = bytes;
    json["sha256"] = sha256;
    return json;
}

} // namespace mirvak
