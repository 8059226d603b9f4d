#pragma once

#include <string>

namespace mirvak {

// One microphone as the recorder and the setup offer it: the device id and
// the name the desktop shows.
struct MicrophoneChoice {
    std::string id;
    std::string name;

    bool operator==(const MicrophoneChoice&) const = default;
};

} // namespace mirvak
