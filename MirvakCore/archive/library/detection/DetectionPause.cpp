/*
 * Maps pause reasons to fixed texts and back, for use in JSON. Parsing searches allDetectionPauses
 * through toString, so a new reason must be added to both.
 */
#include "MirvakCore/archive/library/detection/DetectionPause.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(DetectionPause value) {
    switch (value) {
    case DetectionPause::manual: return "manual";
    case DetectionPause::hiddenWindow: return "hiddenWindow";
    case DetectionPause::retarget: return "retarget";
    }
    // Reached only by a value outside the declared cases.
    return "manual";
}

std::optional<DetectionPause> parseDetectionPause(std::string_view raw) {
    for (DetectionPause value : allDetectionPauses) {
        if (toString(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, DetectionPause value) {
    json = std::string(toString(value));
}

DetectionPause json::Decoder<DetectionPause>::decode(const nlohmann::json& value) {
    const auto raw = json::decode<std::string>(value);
    const auto parsed = parseDetectionPause(raw);
    if (!parsed) {
        // Unknown text is rejected instead of being replaced with a default reason.
        throw json::DecodingError("Unknown detection pause \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
