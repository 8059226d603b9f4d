#pragma once

#include <functional>

namespace mirvak {

// What a focused review screen publishes for adding a saved note at its
// playhead.
struct ReviewNoteCommand {
    std::function<void()> begin;
};

} // namespace mirvak
