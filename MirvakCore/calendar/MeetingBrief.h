#pragma once

#include "MirvakCore/calendar/MeetingBriefAttendee.h"
#include "MirvakCore/calendar/MeetingBriefMeeting.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the library knows about the people of one calendar event before it
// starts. Built by MeetingBriefBuilder; an immutable value that any thread
// may read. Identified by `eventIdentity`.
struct MeetingBrief {
    std::string eventIdentity;
    std::string title; // as the calendar gives it
    Date start;
    Date end;
    std::optional<std::string> joinURL; // only a safe web link
    // Most earlier meetings first; equal counts in the event's order.
    std::vector<MeetingBriefAttendee> attendees;
    std::vector<MeetingBriefMeeting> recentMeetings; // newest first, at most four
    std::int64_t relatedMeetingCount = 0;
    std::vector<std::string> problems; // of the library's load, as given
    Date generatedAt;

    // The newest `lastMet` of the attendees.
    std::optional<Date> lastMet() const;
    // Attendees met before.
    std::int64_t knownAttendeeCount() const;
    // Distinct listed items over all attendees: an item listed under two
    // attendees counts once, unlisted ones (beyond five) not at all.
    std::int64_t openItemCount() const;

    // The text of the notification before the event, parts joined by " · ":
    // the first three attendees ("Name (Organization)") and " +N" for the
    // others; "Last met " and how long ago in the calendar's locale, or
    // "First meeting in your archive"; "1 open item" or "N open items" when
    // there are any. Names and organisations are shown on one line each,
    // control characters as spaces, cut at `shownNameLimit` characters.
    std::string notificationBody(const ZonedCalendar& calendar, Date now) const;
    static constexpr std::int64_t shownNameLimit = 64;

    bool operator==(const MeetingBrief&) const = default;
};

} // namespace mirvak
