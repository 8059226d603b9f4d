/*
 * Creates detector journal entries and converts them to and from JSON. A new entry gets its id and
 * wall-clock time at creation, while a decoded one keeps those it was stored with. Occurrence,
 * evidence and context are optional in both directions.
 */
#include "MirvakCore/detection/DetectionEvent.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

DetectionEvent DetectionEvent::make(double uptime, std::string kind, std::string detail,
                                    std::optional<std::string> occurrenceID, std::optional<MeetingEvidence> evidence,
                                    std::optional<DetectionDecisionContext> context) {
    // The values follow the member order of the struct, so reordering its members means reordering
    // them here. Each call draws a new random id, so two entries with the same arguments still
    // differ; the uptime comes from the caller and is not measured here.
    return DetectionEvent{Uuid::random().text(), Date::now(), uptime, std::move(kind), std::move(detail),
                          std::move(occurrenceID), std::move(evidence), std::move(context)};
}

DetectionEvent DetectionEvent::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DetectionEvent event;
    event.id = json::required<std::string>(json, "id");
    // Read with a date helper because the time is stored as ISO 8601 text, not as a number like
    // the uptime.
    event.utc = json::requiredDate(json, "utc");
    event.uptime = json::required<double>(json, "uptime");
    event.kind = json::required<std::string>(json, "kind");
    event.detail = json::required<std::string>(json, "detail");
    event.occurrenceID = json::optional<std::string>(json, "occurrenceID");
    event.evidence = json::optional<MeetingEvidence>(json, "evidence");
    event.context = json::optional<DetectionDecisionContext>(json, "context");
    return event;
}

void to_json(nlohmann::json& json, const DetectionEvent& event) {
    json = nlohmann::json::object();
    json["id"] = event.id;
    json["utc"] = json::iso8601(event.utc);
    json["uptime"] = event.uptime;
    json["kind"] = event.kind;
    json["detail"] = event.detail;
    json::setOptional(json, "occurrenceID", event.occurrenceID);
    json::setOptional(json, "evidence", event.evidence);
    json::setOptional(json, "context", event.context);
}

} // namespace mirvak
