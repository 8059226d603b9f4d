#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Which engine transcribes finished recordings (and the live transcript):
// the speech helper's on-device model, a whisper.cpp command-line tool, or
// the user's own Parakeet Python runtime. Stored as the case name.
enum class TranscriptionEngine {
    onDeviceSpeech,
    whisper,
    parakeet,
};

inline constexpr std::array<TranscriptionEngine, 3> allTranscriptionEngines{
    TranscriptionEngine::onDeviceSpeech, TranscriptionEngine::whisper, TranscriptionEngine::parakeet};

std::string_view toString(TranscriptionEngine engine);
// No value for any text but the three stored names.
std::optional<TranscriptionEngine> parseTranscriptionEngine(std::string_view text);

// Throws `json::DecodingError` for a value that is not one of the names.
TranscriptionEngine decodeTranscriptionEngine(const nlohmann::json& value);

// Whether to show the live transcript while recording with the on-device
// engine. An absent group counts as on.
struct OnDeviceSpeechPreferences {
    bool liveEnabled = true;

    // Strict: "liveEnabled" is required.
    static OnDeviceSpeechPreferences fromJSON(const nlohmann::json& json);

    bool operator==(const OnDeviceSpeechPreferences&) const = default;
};

void to_json(nlohmann::json& json, const OnDeviceSpeechPreferences& preferences);

} // namespace mirvak
