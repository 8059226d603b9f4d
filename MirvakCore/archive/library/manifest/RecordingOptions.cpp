/*
 * Checks a choice of recording inputs, turns it into the manifest's source list and stores it as
 * four booleans. Validation and the source list are separate steps: `sources` does not call
 * `validationMessage`.
 */
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::optional<std::string> RecordingOptions::validationMessage() const {
    if (!hasMedia()) {
        return "Select at least one recording input.";
    }
    // The first check has passed, so this catches video alone with transcription. Together the two
    // checks give no message exactly when `isValid` is true.
    if (transcription && !hasAudio()) {
        return "Transcription requires microphone or meeting audio.";
    }
    return std::nullopt;
}

std::vector<Source> RecordingOptions::sources(bool microphoneSelected) const {
    std::vector<Source> result;
    if (video) {
        result.push_back({"meeting_view", "Meeting window", "video"});
    }
    if (applicationAudio) {
        result.push_back({"application_audio", "Application audio", "audio"});
    }
    // With the microphone as the only option and no device selected, the list comes out empty even
    // though `hasMedia` is true.
    if (microphone && microphoneSelected) {
        result.push_back({"microphone", "Microphone", "microphone"});
    }
    return result;
}

void to_json(nlohmann::json& json, const RecordingOptions& options) {
    json = nlohmann::json::object();
    json["video"] = options.video;
    json["microphone"] = options.microphone;
    json["applicationAudio"] = options.applicationAudio;
    json["transcription"] = options.transcription;
}

RecordingOptions RecordingOptions::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    RecordingOptions options;
    options.video = json::required<bool>(json, "video");
    options.microphone = json::required<bool>(json, "microphone");
    options.applicationAudio = json::required<bool>(json, "applicationAudio");
    options.transcription = json::required<bool>(json, "transcription");
    return options;
}

} // namespace mirvak
