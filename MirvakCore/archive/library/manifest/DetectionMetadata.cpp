/*
 * Copies the facts of a live occurrence into a manifest value and carries that value to and from
 * JSON, where writer and reader must name the same three keys.
 */
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"

#include "MirvakCore/platform/Json.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

// The evidence is copied, so the metadata keeps what was known at this moment whatever the
// occurrence learns later.
DetectionMetadata::DetectionMetadata(const DetectionOccurrence& occurrence)
    : occurrenceID(occurrence.id), evidence(occurrence.evidence), startMode(automaticStartMode) {}

DetectionMetadata::DetectionMetadata(std::string occurrenceID, MeetingEvidence evidence, std::string startMode)
    : occurrenceID(std::move(occurrenceID)), evidence(std::move(evidence)), startMode(std::move(startMode)) {}

void to_json(nlohmann::json& json, const DetectionMetadata& metadata) {
    json = nlohmann::json::object();
    json["occurrenceID"] = metadata.occurrenceID;
    json["evidence"] = metadata.evidence;
    json["startMode"] = metadata.startMode;
}

// The value is returned only after all three reads succeed, so no caller gets a half-filled one.
DetectionMetadata DetectionMetadata::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DetectionMetadata metadata;
    metadata.occurrenceID = json::required<std::string>(json, "occurrenceID");
    metadata.evidence = json::required<MeetingEvidence>(json, "evidence");
    metadata.startMode = json::required<std::string>(json, "startMode");
    return metadata;
}

} // namespace mirvak
