#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/archive/library/manifest/CalendarAttendees.h"
#include "MirvakCore/archive/library/manifest/CalendarProvider.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One occurrence of a calendar event, whichever calendar it came from; a
// meeting manifest stores the linked event under `calendarEvent`.
//
// Events made in this system come from `make`, which keeps only safe web
// links (MeetingLink::safeWebURL); the plain fields serve decoding, which
// takes stored links as they stand. Both bound the title, the number of
// attendees and their names and addresses (CalendarTextBounds.h). A plain value,
// safe to share between threads.
struct CalendarEvent {
    // How the JSON form writes `start` and `end`: a document's events take
    // the date form of the document that holds them.
    enum class DateForm {
        iso8601,       // ISO 8601 text in whole seconds (manifests)
        referenceDate, // seconds since 2001-01-01T00:00:00Z (the remote calendar cache)
    };

    std::string id; // unique only inside its calendar
    CalendarProvider provider = CalendarProvider::apple;
    std::string calendarID;
    std::string title;
    Date start;
    Date end;
    // Shared by the copies of an event, and so by the occurrences of a
    // series (CalendarAttendees).
    CalendarAttendees attendees;
    std::optional<CalendarAttendee> organizer;
    std::optional<std::string> joinURL;  // absolute URL text
    std::optional<std::string> eventURL; // absolute URL text
    bool accepted = false;
    bool declined = false;
    bool allDay = false;

    // Every field; a join or event link that is not a safe web link is
    // stored as absent, and the texts are bounded.
    static CalendarEvent make(std::string id, CalendarProvider provider, std::string calendarID, std::string title,
                              Date start, Date end, std::vector<CalendarAttendee> attendees,
                              std::optional<CalendarAttendee> organizer, std::optional<std::string> joinURL,
                              std::optional<std::string> eventURL, bool accepted, bool declined, bool allDay);

    static CalendarEvent fromJSON(const nlohmann::json& json, DateForm dates = DateForm::iso8601);

    // Which event this is across calendars: provider, ":", calendar id,
    // ":", event id, nothing escaped.
    std::string identity() const;

    // What the archive search looks in: the title, then each attendee's
    // name and e-mail address (empty when absent), joined with single
    // spaces. Empty parts stay, so spaces may run together or end the
    // text; the organizer is not included.
    std::string searchableText() const;

    // The meeting service the join link points to, if any.
    std::optional<MeetingProvider> meetingProvider() const;

    bool operator==(const CalendarEvent&) const = default;
};

// JSON form: every key written, organizer, joinURL and eventURL left out
// when absent; reading requires all the others. Dates take `dates`' form;
// the two-argument form (the one nlohmann's conversions use) writes ISO
// 8601 text.
void to_json(nlohmann::json& json, const CalendarEvent& event, CalendarEvent::DateForm dates);
void to_json(nlohmann::json& json, const CalendarEvent& event);

} // namespace mirvak
