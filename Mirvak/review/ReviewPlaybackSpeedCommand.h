#pragma once

#include <functional>

namespace mirvak {

// The review's speed and silence skipping as the window's Playback menu
// sees them: the speed (a step), the stored skip-silence choice, whether
// skipping can work now, and how to change both.
struct ReviewPlaybackSpeedCommand {
    float speed = 1;
    std::function<void(float)> setSpeed;
    bool skipsSilence = false;
    bool canSkipSilence = false;
    std::function<void(bool)> setSkipsSilence;
};

} // namespace mirvak
