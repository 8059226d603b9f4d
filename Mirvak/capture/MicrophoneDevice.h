#pragma once

#include <optional>
#include <string>
#include <vector>

struct pa_source_info;

namespace mirvak {

// A microphone that can be captured: a sound-server input source that is
// not the monitor of an output. `id` is the source's name, stable across
// restarts of the server; `name` is its description, as the desktop shows
// it.
struct MicrophoneDevice {
    std::string id;
    std::string name;

    bool operator==(const MicrophoneDevice&) const = default;

    // The microphones connected now, in the server's order. Empty when
    // there is none, and when no sound server answers (logged).
    static std::vector<MicrophoneDevice> available();

    // The device a source stands for, or nothing for monitors of outputs
    // and for sources whose active port is unplugged.
    static std::optional<MicrophoneDevice> fromSource(const pa_source_info& source);
};

} // namespace mirvak
