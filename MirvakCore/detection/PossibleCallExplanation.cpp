/*
 * Picks one line of text by early returns, so a reason that ranks lower is ignored once a higher
 * one applies.
 */
#include "MirvakCore/detection/PossibleCallExplanation.h"

namespace mirvak {

std::string possibleCallExplanation(const std::optional<std::string>& readinessReason, DetectionMode mode,
                                    const std::optional<std::string>& observationReason,
                                    const std::optional<MeetingProvider>& provider) {
    if (readinessReason) {
        return *readinessReason;
    }
    switch (mode) {
    case DetectionMode::off:
        return "Detection is off";
    case DetectionMode::monitor:
        return "Monitor only; automatic recording is disabled";
    // Only automatic mode gets past the switch; with detection off, even a given observationReason
    // is not shown.
    case DetectionMode::automatic:
        break;
    }
    if (observationReason) {
        return *observationReason;
    }
    return provider ? "Waiting for confirmed in-call controls."
                    : "Waiting for confirmed in-call controls in the browser window.";
}

} // namespace mirvak
