#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/DetectionPreferences.h"

#include <optional>
#include <string>

namespace mirvak {

// Why a suggested call is not being recorded on its own, tried in order:
// the reason automatic recording is not allowed now; detection off;
// monitor only; the reason of the detector's observation of the same
// application; else the wait for in-call controls (in the browser window
// when the call has no provider).
std::string possibleCallExplanation(const std::optional<std::string>& readinessReason, DetectionMode mode,
                                    const std::optional<std::string>& observationReason,
                                    const std::optional<MeetingProvider>& provider);

} // namespace mirvak
