/*
 * Turns the stored state and elapsed time into the title, subtitle and whole-second count shown.
 */
#include "Mirvak/recording/automation/RecorderStatusEntity.h"

#include <cmath>

namespace mirvak {

std::string RecorderStatusEntity::displayTitle() const {
    std::string text(rawValue(state));
    if (!text.empty()) {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

long long RecorderStatusEntity::wholeSeconds() const {
    // Clamping comes before the cast, because converting an out-of-range double to an integer is
    // undefined.
    return static_cast<long long>(std::trunc(clampedElapsedSeconds(elapsedSeconds)));
}

std::string RecorderStatusEntity::displaySubtitle() const { return std::to_string(wholeSeconds()) + " seconds"; }

} // namespace mirvak
