#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"

#include <optional>
#include <vector>

namespace mirvak {

// The event that best matches a recorded meeting, with how sure the match is.
struct CalendarMatch {
    CalendarEvent event;
    double confidence = 0;
};

// Chooses the calendar event a recorded meeting belongs to. This base
// matches nothing; the calendar model extends it.
class CalendarMatcher {
public:
    virtual ~CalendarMatcher() = default;
    virtual std::optional<CalendarMatch> match(const Meeting& meeting, const std::vector<CalendarEvent>& events) const {
        (void)meeting;
        (void)events;
        return std::nullopt;
    }
};

} // namespace mirvak
