#pragma once

#include "Mirvak/recording/automation/RecorderAutomationState.h"

#include <cmath>
#include <string>

namespace mirvak {

// The recorder's status at one moment: its state, the recorded time of the
// current recording (0 without one) and the title of the current or next
// recording.
struct RecorderAutomationSnapshot {
    RecorderAutomationState state = RecorderAutomationState::idle;
    double elapsedSeconds = 0;
    std::string title;

    bool operator==(const RecorderAutomationSnapshot&) const = default;
};

// Recorded time as the automation reports it: 0 for a value that is
// negative or not finite (a damaged manifest), at most 315,576,000 s (ten
// years, the cap of a moment's timestamp), so that it always converts to a
// whole number of seconds.
inline double clampedElapsedSeconds(double seconds) {
    constexpr double cap = 315'576'000;
    if (!std::isfinite(seconds) || !(seconds >= 0)) {
        return 0;
    }
    return seconds > cap ? cap : seconds;
}

} // namespace mirvak
