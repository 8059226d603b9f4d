#include "MirvakCore/archive/library/detection/DetectionPhase.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(DetectionPhase value) {
    switch (value) {
    case DetectionPhase::idle: return "idle";
    case DetectionPhase::candidate: return "candidate";
    case DetectionPhase::starting: return "starting";
    case DetectionPhase::recording: return "recording";
    case DetectionPhase::ending: return "ending";
    case DetectionPhase::paused: return "paused";
    case DetectionPhase::degraded: return "degraded";
    case DetectionPhase::recovering: return "recovering";
    case DetectionPhase::finalized: return "finalized";
    }
    return "idle";
}

std::optional<DetectionPhase> parseDetectionPhase(std::string_view raw) {
    for (DetectionPhase value : allDetectionPhases) {
        if (toString(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, DetectionPhase value) {
    json = std::string(toString(value));
}

DetectionPhase json::Decoder<DetectionPhase>::decode(const nlohmann::json& value) {
    const auto raw = json::decode<std::string>(value);
    const auto parsed = parseDetectionPhase(raw);
    if (!parsed) {
        throw json::DecodingError("Unknown detection phase \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
