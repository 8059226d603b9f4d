/*
 * Converts the facts behind a detector decision to and from JSON. The grace interval and the
 * capture flag are required when reading and written in every case; the other values may be
 * missing, which says they were not known rather than zero or false.
 */
#include "MirvakCore/detection/DetectionDecisionContext.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

DetectionDecisionContext DetectionDecisionContext::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DetectionDecisionContext context;
    context.evidenceAgeSeconds = json::optional<double>(json, "evidenceAgeSeconds");
    context.graceSeconds = json::required<double>(json, "graceSeconds");
    context.graceDeadlineUptime = json::optional<double>(json, "graceDeadlineUptime");
    context.lastSignal = json::optional<MeetingSignal>(json, "lastSignal");
    context.captureRunning = json::required<bool>(json, "captureRunning");
    // Absent means that no continuity check was recorded, which differs from a check with a
    // negative result.
    context.nativeContinuity = json::optional<NativeContinuityDecision>(json, "nativeContinuity");
    return context;
}

void to_json(nlohmann::json& json, const DetectionDecisionContext& context) {
    // Replaces whatever the target held, so no key of an earlier value survives.
    json = nlohmann::json::object();
    json::setOptional(json, "evidenceAgeSeconds", context.evidenceAgeSeconds);
    json["graceSeconds"] = context.graceSeconds;
    json::setOptional(json, "graceDeadlineUptime", context.graceDeadlineUptime);
    json::setOptional(json, "lastSignal", context.lastSignal);
    json["captureRunning"] = context.captureRunning;
    json::setOptional(json, "nativeContinuity", context.nativeContinuity);
}

} // namespace mirvak
