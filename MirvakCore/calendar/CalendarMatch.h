#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"

namespace mirvak {

// The event that best matches a recorded meeting, with how sure the match
// is (0…1).
struct CalendarMatch {
    CalendarEvent event;
    double confidence = 0;

    bool operator==(const CalendarMatch&) const = default;
};

} // namespace mirvak
