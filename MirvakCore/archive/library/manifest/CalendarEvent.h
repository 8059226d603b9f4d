#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/archive/library/manifest/CalendarProvider.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One occurrence of a calendar event, whichever calendar it came from; a
// meeting manifest stores the linked event under `calendarEvent`.
struct CalendarEvent {
    std::string id; // unique only inside its calendar
    CalendarProvider provider = CalendarProvider::apple;
    std::string calendarID;
    std::string title;
    Date start;
    Date end;
    std::vector<CalendarAttendee> attendees;
    std::optional<CalendarAttendee> organizer;
    std::optional<std::string> joinURL;  // absolute URL text
    std::optional<std::string> eventURL; // absolute URL text
    bool accepted = false;
    bool declined = false;
    bool allDay = false;

    static CalendarEvent fromJSON(const nlohmann::json& json);

    // Which event this is across calendars: provider, ":", calendar id,
    // ":", event id.
    std::string identity() const;

    bool operator==(const CalendarEvent&) const = default;
};

// JSON form: every key written, organizer, joinURL and eventURL left out
// when absent; reading requires all the others. Dates are ISO 8601 text.
void to_json(nlohmann::json& json, const CalendarEvent& event);

} // namespace mirvak
