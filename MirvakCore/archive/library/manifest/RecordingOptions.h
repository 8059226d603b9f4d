#pragma once

#include "MirvakCore/archive/library/manifest/Source.h"

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// What the user chose to record before a recording starts.
struct RecordingOptions {
    bool video = false;
    bool microphone = false;
    bool applicationAudio = false;
    bool transcription = false;

    bool hasAudio() const { return microphone || applicationAudio; }
    bool hasMedia() const { return video || hasAudio(); }
    // Video and application audio both come from the meeting window.
    bool requiresWindow() const { return video || applicationAudio; }
    bool isValid() const { return hasMedia() && !(transcription && !hasAudio()); }
    // Why the options cannot be used; the missing input wins over the
    // transcription rule.
    std::optional<std::string> validationMessage() const;

    // The manifest's sources in their fixed order: window video,
    // application audio, microphone. A microphone option without a chosen
    // device gives no microphone source.
    std::vector<Source> sources(bool microphoneSelected) const;

    static RecordingOptions fromJSON(const nlohmann::json& json);


    bool operator==(const RecordingOptions&) const = default;
};

// JSON form: the four booleans, all required.
void to_json(nlohmann::json& json, const RecordingOptions& options);

} // namespace mirvak
