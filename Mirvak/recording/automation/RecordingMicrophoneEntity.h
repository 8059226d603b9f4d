#pragma once

#include "Mirvak/onboarding/MicrophoneChoice.h"

#include <string>
#include <string_view>

namespace mirvak {

// A microphone a script may name: "default" (whatever the system takes as
// its input), "off" (no microphone) or the id of one of the recorder's
// microphones.
struct RecordingMicrophoneEntity {
    static constexpr std::string_view typeDisplayName = "Microphone";
    static constexpr std::string_view image = "mic";
    static constexpr std::string_view systemDefaultID = "default";
    static constexpr std::string_view offID = "off";

    std::string id;
    std::string name;

    static RecordingMicrophoneEntity systemDefault() { return {std::string(systemDefaultID), "System Default"}; }
    static RecordingMicrophoneEntity off() { return {std::string(offID), "No Microphone"}; }
    static RecordingMicrophoneEntity make(const MicrophoneChoice& microphone) { return {microphone.id, microphone.name}; }

    bool operator==(const RecordingMicrophoneEntity&) const = default;
};

} // namespace mirvak
