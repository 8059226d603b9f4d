#pragma once

#include <functional>

namespace mirvak {

// What the window's Playback menu may do to the review on screen: play or
// pause it, and move its playhead by seconds (negative: back).
struct ReviewPlaybackCommand {
    bool isPlaying = false;
    std::function<void()> toggle;
    std::function<void(double)> skip;
};

} // namespace mirvak
