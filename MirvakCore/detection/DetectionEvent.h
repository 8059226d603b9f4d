#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/DetectionDecisionContext.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One entry of the detection journal: what the detector decided, when, and
// why. Kinds are short snake_case names ("observation", "starting",
// "stopping", …); the detail is a sentence for people.
struct DetectionEvent {
    std::string id; // a random UUID in upper-case text
    Date utc;       // wall-clock time of the entry
    double uptime = 0; // detector clock time of the decision
    std::string kind;
    std::string detail;
    std::optional<std::string> occurrenceID;
    std::optional<MeetingEvidence> evidence;
    std::optional<DetectionDecisionContext> context;

    // A new entry with a random id, made now by the wall clock.
    static DetectionEvent make(double uptime, std::string kind, std::string detail,
                               std::optional<std::string> occurrenceID = std::nullopt,
                               std::optional<MeetingEvidence> evidence = std::nullopt,
                               std::optional<DetectionDecisionContext> context = std::nullopt);

    // Strict: `id`, `utc`, `uptime`, `kind` and `detail` are required; a
    // decoded entry keeps the id and time it was stored with.
    static DetectionEvent fromJSON(const nlohmann::json& json);
};

// Dates as ISO 8601 UTC text with whole seconds; absent optionals left out.
void to_json(nlohmann::json& json, const DetectionEvent& event);

} // namespace mirvak
