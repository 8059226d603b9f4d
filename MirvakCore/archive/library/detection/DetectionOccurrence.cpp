/*
 * Carries the state of a detected meeting to and from JSON. Reading fills a default occurrence
 * field by field and returns it only after the last one has decoded, so a failure never yields a
 * partly filled value.
 */
#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"

#include "MirvakCore/platform/Json.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

// In the initializers the name inside the parentheses is the parameter, not the member. The
// remaining fields keep the defaults from their declarations.
DetectionOccurrence::DetectionOccurrence(std::string id, MeetingEvidence evidence, DetectionPhase phase)
    : id(std::move(id)), evidence(std::move(evidence)), phase(phase) {}

DetectionOccurrence DetectionOccurrence::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DetectionOccurrence occurrence;
    occurrence.id = json::required<std::string>(json, "id");
    occurrence.evidence = json::required<MeetingEvidence>(json, "evidence");
    occurrence.phase = json::required<DetectionPhase>(json, "phase");
    occurrence.pause = json::optional<DetectionPause>(json, "pause");
    occurrence.endDeadline = json::optional<double>(json, "endDeadline");
    occurrence.problem = json::optional<std::string>(json, "problem");
    occurrence.captureRunning = json::required<bool>(json, "captureRunning");
    return occurrence;
}

void to_json(nlohmann::json& json, const DetectionOccurrence& occurrence) {
    json = nlohmann::json::object();
    json["id"] = occurrence.id;
    json["evidence"] = occurrence.evidence;
    json["phase"] = occurrence.phase;
    json::setOptional(json, "pause", occurrence.pause);
    json::setOptional(json, "endDeadline", occurrence.endDeadline);
    json::setOptional(json, "problem", occurrence.problem);
    // Written even when false, because fromJSON treats a missing captureRunning as an error.
    json["captureRunning"] = occurrence.captureRunning;
}

} // namespace mirvak
