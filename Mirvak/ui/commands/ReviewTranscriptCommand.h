#pragma once

#include <functional>

namespace mirvak {

// What a focused review screen publishes about its transcript panel: whether
// it is shown, how to show or hide it, and how to open its find bar.
struct ReviewTranscriptCommand {
    bool isShown = false;
    std::function<void(bool)> setShown;
    std::function<void()> revealFind;
};

} // namespace mirvak
