/*
 * Converts a meeting's two flags and its tags to a JSON object and back. The tags pass through in
 * the order given, since nothing here sorts or normalises them, and reading fills a local record
 * before returning it.
 */
#include "MirvakCore/search/MeetingWorkspaceMetadata.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

MeetingWorkspaceMetadata MeetingWorkspaceMetadata::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    MeetingWorkspaceMetadata metadata;
    metadata.isFavorite = json::required<bool>(value, "isFavorite");
    metadata.reviewLater = json::required<bool>(value, "reviewLater");
    metadata.tags = json::required<std::vector<std::string>>(value, "tags");
    return metadata;
}

nlohmann::json MeetingWorkspaceMetadata::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["isFavorite"] = isFavorite;
    value["reviewLater"] = reviewLater;
    value["tags"] = tags;
    return value;
}

} // namespace mirvak
