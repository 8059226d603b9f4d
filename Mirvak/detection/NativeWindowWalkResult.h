#pragma once

#include "MirvakCore/detection/NativeControl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

// What one walk of a window's accessibility tree collected.
struct NativeWindowWalkResult {
    std::vector<NativeControl> controls;  // in visiting order
    std::vector<std::string> statusTexts; // in visiting order
    // The whole tree was seen: no limit cut the walk short and no read
    // failed.
    bool complete = false;
    std::int64_t visitedNodes = 0;          // distinct elements processed
    std::vector<std::int32_t> axErrorCodes; // ascending, each once
    double scanDurationMilliseconds = 0;

    bool operator==(const NativeWindowWalkResult&) const = default;
};

} // namespace mirvak
