#pragma once

#include "MirvakCore/archive/library/manifest/MeetingSignal.h"
#include "MirvakCore/detection/NativeContinuityDecision.h"

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The facts behind one decision of the detector, attached to its journal
// entries.
struct DetectionDecisionContext {
    std::optional<double> evidenceAgeSeconds;  // age of the evidence used; absent without one
    double graceSeconds = 0;                   // the grace interval in force
    std::optional<double> graceDeadlineUptime; // end of the running grace interval
    std::optional<MeetingSignal> lastSignal;   // the last signal of the occurrence's channel
    bool captureRunning = false;
    std::optional<NativeContinuityDecision> nativeContinuity; // when the check was made

    // Strict: `graceSeconds` and `captureRunning` are required.
    static DetectionDecisionContext fromJSON(const nlohmann::json& json);

    bool operator==(const DetectionDecisionContext&) const = default;
};

void to_json(nlohmann::json& json, const DetectionDecisionContext& context);

} // namespace mirvak
