#include "MirvakCore/detection/NativeContinuityDecision.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(NativeContinuityDecision value) {
    switch (value) {
    case NativeContinuityDecision::eligible: return "eligible";
    case NativeContinuityDecision::captureNotRunning: return "captureNotRunning";
    case NativeContinuityDecision::paused: return "paused";
    case NativeContinuityDecision::noConfirmedWindow: return "noConfirmedWindow";
    case NativeContinuityDecision::evidenceMissing: return "evidenceMissing";
    case NativeContinuityDecision::evidenceStale: return "evidenceStale";
    case NativeContinuityDecision::signalNotEligible: return "signalNotEligible";
    case NativeContinuityDecision::windowNotVerified: return "windowNotVerified";
    case NativeContinuityDecision::targetChanged: return "targetChanged";
    case NativeContinuityDecision::meetingChanged: return "meetingChanged";
    case NativeContinuityDecision::titleChanged: return "titleChanged";
    case NativeContinuityDecision::windowHidden: return "windowHidden";
    }
    return "eligible";
}

std::optional<NativeContinuityDecision> parseNativeContinuityDecision(std::string_view raw) {
    for (NativeContinuityDecision value : allNativeContinuityDecisions) {
        if (toString(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, NativeContinuityDecision value) {
    json = std::string(toString(value));
}

NativeContinuityDecision json::Decoder<NativeContinuityDecision>::decode(const nlohmann::json& value) {
    const auto raw = json::decode<std::string>(value);
    const auto parsed = parseNativeContinuityDecision(raw);
    if (!parsed) {
        throw json::DecodingError("Unknown native continuity decision \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
