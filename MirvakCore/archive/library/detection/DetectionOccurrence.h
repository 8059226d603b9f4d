#pragma once

#include "MirvakCore/archive/library/detection/DetectionPause.h"
#include "MirvakCore/archive/library/detection/DetectionPhase.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The one meeting the detector acts on automatically, identified by `id`.
// Copies held elsewhere (an action's payload, a view) keep the state they
// had when copied.
struct DetectionOccurrence {
    std::string id; // chosen by the detector when it opens the occurrence
    MeetingEvidence evidence;
    DetectionPhase phase = DetectionPhase::starting;
    std::optional<DetectionPause> pause;  // absent while not paused
    std::optional<double> endDeadline;    // detector clock time the grace interval runs out
    std::optional<std::string> problem;   // the latest capture problem or stop reason
    bool captureRunning = false;

    DetectionOccurrence() = default;
    // No pause, deadline or problem; no capture running.
    DetectionOccurrence(std::string id, MeetingEvidence evidence, DetectionPhase phase);

    // Strict: `id`, `evidence`, `phase` and `captureRunning` are required.
    static DetectionOccurrence fromJSON(const nlohmann::json& json);

    bool operator==(const DetectionOccurrence&) const = default;
};

void to_json(nlohmann::json& json, const DetectionOccurrence& occurrence);

} // namespace mirvak
