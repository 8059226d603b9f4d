/*
 * Translates engine choices and the live-transcript switch between their stored JSON form and
 * typed values. Decoding an engine runs through parseTranscriptionEngine, which compares with the
 * texts of toString, so both directions share one set of names.
 */
#include "MirvakCore/processing/TranscriptionEngine.h"

#include "MirvakCore/platform/Json.h"

#include <string>

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(TranscriptionEngine engine) {
    switch (engine) {
    case TranscriptionEngine::onDeviceSpeech:
        return "onDeviceSpeech";
    case TranscriptionEngine::whisper:
        return "whisper";
    case TranscriptionEngine::parakeet:
        return "parakeet";
    }
    return {};
}

std::optional<TranscriptionEngine> parseTranscriptionEngine(std::string_view text) {
    // The comparison is exact, so "Whisper" finds nothing. An engine left out of this array could
    // be written but not read back.
    for (TranscriptionEngine engine : allTranscriptionEngines) {
        if (toString(engine) == text) {
            return engine;
        }
    }
    return std::nullopt;
}

TranscriptionEngine decodeTranscriptionEngine(const nlohmann::json& value) {
    const auto text = json::decode<std::string>(value);
    const auto engine = parseTranscriptionEngine(text);
    if (!engine) {
        throw json::DecodingError("Unknown transcription engine \"" + text + "\".");
    }
    return *engine;
}

OnDeviceSpeechPreferences OnDeviceSpeechPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    OnDeviceSpeechPreferences preferences;
    // A missing key throws here; the member's default of true does not stand in for it.
    preferences.liveEnabled = json::required<bool>(json, "liveEnabled");
    return preferences;
}

void to_json(nlohmann::json& json, const OnDeviceSpeechPreferences& preferences) {
    json = nlohmann::json::object();
    json["liveEnabled"] = preferences.liveEnabled;
}

} // namespace mirvak
