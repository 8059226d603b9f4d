#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirvak {

// One poll's observation of one process's audio.
struct AudioProcessSample {
    std::int32_t processID = 0;
    std::string bundleID;
    std::optional<bool> inputActive; // absent when the caller cannot tell

    bool operator==(const AudioProcessSample&) const = default;
};

} // namespace mirvak
