/*
 * Converts a receipt to and from a JSON object; an unset localURL leaves no key behind.
 */
#include "Mirvak/cloud/CloudUploadReceipt.h"

#include "Mirvak/cloud/CloudQueueJson.h"

namespace mirvak {

CloudUploadReceipt CloudUploadReceipt::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    // The braces fill the members in declaration order, so fileID must stay declared before
    // localURL.
    return {json::optional<std::string>(json, "fileID"), cloudjson::optionalFileUrl(json, "localURL")};
}

nlohmann::json CloudUploadReceipt::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json::setOptional(json, "fileID", fileID);
    if (localURL) {
        json["localURL"] = cloudjson::fileUrl(*localURL, false);
    }
    return json;
}

} // namespace mirvak
