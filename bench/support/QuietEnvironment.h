#pragma once

#include "Mirvak/recorder/RecorderEnvironment.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <filesystem>
#include <memory>

namespace mirvak::bench {

// The environment of a benchmark's recorder store kept in `folder`: a
// defaults file and a support folder of its own there, and no capture or
// microphone access, so that no measurement asks the desktop for either.
inline RecorderEnvironment quietEnvironment(const std::filesystem::path& folder) {
    RecorderEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    environment.applicationSupportRoot = folder / "support";
    environment.captureAccessCheck = [] { return false; };
    environment.microphoneAuthorized = [] { return false; };
    return environment;
}

} // namespace mirvak::bench
