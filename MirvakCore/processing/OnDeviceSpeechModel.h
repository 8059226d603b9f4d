#pragma once

#include <string_view>

namespace mirvak {

// The on-device speech model of the speech helper, as other processes see
// it: only the way its folder is recognised.
struct OnDeviceSpeechModel {
    static constexpr std::string_view folderName = "parakeet-tdt-0.6b-v3";
    static constexpr std::string_view parentFolderName = "OnDeviceSpeech";

    // True when `path` names a folder "parakeet-tdt-0.6b-v3" inside a folder
    // "OnDeviceSpeech", wherever that lies (a trailing slash is allowed).
    static bool isModel(std::string_view path);
};

} // namespace mirvak
