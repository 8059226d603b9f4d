/*
 * Words a marker's accessible name, in the singular for exactly one moment and with the count
 * otherwise.
 */
#include "Mirvak/meeting/TimelineMarkerLayout.h"

namespace mirvak {

std::string TimelineMarkerLayout::accessibilityLabel(std::int64_t count, const std::string& firstTimestamp) {
    if (count == 1) {
        return "Go to moment at " + firstTimestamp;
    }
    return "Go to " + std::to_string(count) + " moments starting at " + firstTimestamp;
}

} // namespace mirvak
