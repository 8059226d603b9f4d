#pragma once

#include <functional>

namespace mirvak {

// What a review publishes about its transcript pane for the window's
// commands: whether the pane shows, showing or hiding it, and showing it
// with the find field taking the focus once the panel is on screen.
struct ReviewTranscriptCommand {
    bool isShown = false;
    std::function<void(bool)> setShown;
    std::function<void()> revealFind;
};

} // namespace mirvak
