#pragma once

#include <string>

namespace mirvak {

// One reminder of an upcoming meeting, as the brief notifier posts it.
struct MeetingBriefNotice {
    std::string eventIdentity; // CalendarEvent::identity of the event
    std::string key;           // MeetingBriefSchedule::dedupeKey of the event
    std::string title;         // "Standup in 10 min"
    std::string body;          // the brief's one-line summary, else the attendees

    bool operator==(const MeetingBriefNotice&) const = default;
};

} // namespace mirvak
