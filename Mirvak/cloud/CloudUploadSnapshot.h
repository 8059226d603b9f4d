#pragma once

#include "Mirvak/cloud/CloudUploadState.h"

#include <optional>
#include <string>

namespace mirvak {

// What a subscriber of the queue receives each time it publishes: a copy of
// the state, and the storage problem that stops every upload while it
// stands. Never stored.
struct CloudUploadSnapshot {
    CloudUploadState state;
    std::optional<std::string> problem;
};

} // namespace mirvak
