#pragma once

#include <string>

namespace mirvak {

// The user's microphone choice: the system default input, one device, or
// none.
struct MicrophoneSelection {
    enum class Kind { systemDefault, device, off };
    Kind kind = Kind::systemDefault;
    std::string deviceID; // only for `device`

    static MicrophoneSelection systemDefault() { return {Kind::systemDefault, {}}; }
    static MicrophoneSelection device(std::string id) { return {Kind::device, std::move(id)}; }
    static MicrophoneSelection off() { return {Kind::off, {}}; }

    bool operator==(const MicrophoneSelection&) const = default;
};

} // namespace mirvak
