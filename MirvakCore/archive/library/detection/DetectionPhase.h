#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/Json.h"

namespace mirvak {

// The phase of a detected meeting under automatic control. An occurrence
// only ever has starting through recovering; idle, candidate and finalized
// complete the stored vocabulary (a finished occurrence is removed, not
// marked).
enum class DetectionPhase {
    idle,
    candidate,
    starting,   // a capture was requested, not yet acknowledged
    recording,  // the capture runs
    ending,     // signals lost (grace interval) or a stop was requested
    paused,     // the capture is paused; the pause says why
    degraded,   // the capture reported a problem or failed to start
    recovering, // a resume or a move to another window was requested
    finalized,
};

inline constexpr std::array<DetectionPhase, 9> allDetectionPhases{
    DetectionPhase::idle, DetectionPhase::candidate, DetectionPhase::starting, DetectionPhase::recording, DetectionPhase::ending, DetectionPhase::paused, DetectionPhase::degraded, DetectionPhase::recovering, DetectionPhase::finalized};

// The raw text, equal to the case's name.
std::string_view toString(DetectionPhase value);
// The case whose raw text equals the text exactly (case-sensitive); nothing
// otherwise.
std::optional<DetectionPhase> parseDetectionPhase(std::string_view raw);

void to_json(nlohmann::json& json, DetectionPhase value);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<DetectionPhase> {
    static DetectionPhase decode(const nlohmann::json& value);
};

} // namespace mirvak
