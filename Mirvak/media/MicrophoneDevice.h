#pragma once

#include <string>

namespace mirvak {

// A microphone that can be captured: a sound-server input source that is
// not the monitor of an output. `id` is the source's name, stable across
// restarts of the server; `name` is its description, as the desktop shows
// it.
struct MicrophoneDevice {
    std::string id;
    std::string name;

    bool operator==(const MicrophoneDevice&) const = default;
};

// The microphones connected now are listed by the sound server's layer:
// `MicrophoneDeviceMonitor::available()`.

} // namespace mirvak
