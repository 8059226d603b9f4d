/*
 * Answers two questions without keeping state: which event comes next, and whether a connection
 * may be started.
 */
#include "Mirvak/calendar-views/CalendarSettingsRules.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak {

// Stops at the first match, so the order of events matters: with now at 100, starts of 90, 100 and
// 130 give 130.
std::optional<CalendarEvent> CalendarSettingsRules::nextMeeting(const std::vector<CalendarEvent>& events, Date now) {
    for (const CalendarEvent& event : events) {
        if (!event.declined && !event.allDay && event.start.secondsSince1970 > now.secondsSince1970) {
            return event;
        }
    }
    return std::nullopt;
}

bool CalendarSettingsRules::connectEnabled(const std::string& label, const std::string& clientID, bool connecting) {
    return !connecting && !text::trimmed(label).empty() && !text::trimmed(clientID).empty();
}

} // namespace mirvak
