#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/Json.h"

namespace mirvak {

// Why the capture of a detected meeting is paused.
enum class DetectionPause {
    manual,       // the user paused
    hiddenWindow, // the meeting tab is not the selected tab of its window
    retarget,     // the meeting moved to another window; the capture is re-aimed
};

inline constexpr std::array<DetectionPause, 3> allDetectionPauses{
    DetectionPause::manual, DetectionPause::hiddenWindow, DetectionPause::retarget};

// The raw text, equal to the case's name.
std::string_view toString(DetectionPause value);
// The case whose raw text equals the text exactly (case-sensitive); nothing
// otherwise.
std::optional<DetectionPause> parseDetectionPause(std::string_view raw);

void to_json(nlohmann::json& json, DetectionPause value);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<DetectionPause> {
    static DetectionPause decode(const nlohmann::json& value);
};

} // namespace mirvak
