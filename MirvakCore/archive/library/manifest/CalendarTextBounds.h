#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Anyone who can send an invitation chooses the texts of a calendar event,
// and a subscribed calendar file may hold anything: every reader of events
// (the meeting list and the MCP answers, the archive search, the casing of
// transcripts, meeting briefs) would otherwise carry whatever size it was
// sent, and go through however many attendees it listed. Events are bounded where they come in, as one is made
// (`CalendarEvent::make`, which the providers' decoder and the system
// calendar go through) and as one is read from a stored document
// (`CalendarEvent::fromJSON`, `CalendarAttendee::fromJSON`), so that no
// reader meets a longer text. The bounds are far beyond any real event.

// The longest name in bytes an attendee keeps: no person's name is that
// long. A longer one is read as no name.
inline constexpr std::size_t attendeeNameLimit = 512;

// The longest e-mail address in bytes an attendee keeps: 64 bytes of local
// part, "@" and 255 of domain, the most an address may hold by the rules
// of mail. A longer one is read as no address.
inline constexpr std::size_t attendeeEmailLimit = 320;

// The longest title in bytes an event keeps (a meeting's own title allows
// 1,000). A longer one is cut between characters and ends in "…", the cut
// included in the bound.
inline constexpr std::size_t eventTitleLimit = 4096;

// The most of a location in bytes that is searched for a join link (the
// location is not stored). A longer one is cut after its last white space
// within the bound, so that no link is cut short into another one.
inline constexpr std::size_t eventLocationLimit = 4096;

// The most attendees an event keeps, in the order written. No meeting has
// more people who each matter to it, and every reader of events (the MCP
// answers, the casing of every transcript, meeting briefs) does work for
// each attendee of however many an invitation lists.
inline constexpr std::size_t eventAttendeeLimit = 1000;

// What a text cut by a bound ends in.
inline constexpr std::string_view boundMark = "…";

// Reads a name longer than `attendeeNameLimit` bytes as no name.
inline void boundAttendeeName(std::optional<std::string>& name) {
    if (name && name->size() > attendeeNameLimit) {
        name.reset();
    }
}

// Reads an address longer than `attendeeEmailLimit` bytes as no address.
inline void boundAttendeeEmail(std::optional<std::string>& email) {
    if (email && email->size() > attendeeEmailLimit) {
        email.reset();
    }
}

inline void boundAttendee(CalendarAttendee& attendee) {
    boundAttendeeName(attendee.name);
    boundAttendeeEmail(attendee.email);
}

// Keeps the first `eventAttendeeLimit` attendees. When the user's own entry
// is among those left out and none kept is the user's, the first of the
// user's takes the last place, so that the event still knows who the user
// is among its people.
inline void boundAttendees(std::vector<CalendarAttendee>& attendees) {
    if (attendees.size() <= eventAttendeeLimit) {
        return;
    }
    const auto kept = attendees.begin() + static_cast<std::ptrdiff_t>(eventAttendeeLimit);
    const bool selfKept = std::any_of(attendees.begin(), kept, [](const CalendarAttendee& one) { return one.isSelf; });
    if (!selfKept) {
        const auto self = std::find_if(kept, attendees.end(), [](const CalendarAttendee& one) { return one.isSelf; });
        if (self != attendees.end()) {
            *(kept - 1) = std::move(*self);
        }
    }
    attendees.erase(kept, attendees.end());
}

// A title longer than `eventTitleLimit` bytes becomes its longest prefix of
// whole UTF-8 characters that leaves room for `boundMark`, then the mark.
// A title within the bound (one cut before included) stays as it is.
inline void boundEventTitle(std::string& title) {
    if (title.size() <= eventTitleLimit) {
        return;
    }
    std::size_t cut = eventTitleLimit - boundMark.size();
    // Back to the lead byte of the character the cut would split; a
    // character has at most three continuation bytes.
    for (int step = 0; step < 3 && cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80; ++step) {
        --cut;
    }
    title.resize(cut);
    title += boundMark;
}

// A location longer than `eventLocationLimit` bytes keeps itself up to and
// including its last white space (space, tab, line break) that leaves room
// for `boundMark`, then the mark, which so never touches a link; one
// without such white space keeps only the mark.
inline void boundEventLocation(std::optional<std::string>& location) {
    if (!location || location->size() <= eventLocationLimit) {
        return;
    }
    const std::size_t room = eventLocationLimit - boundMark.size();
    const std::size_t space = std::string_view(*location).substr(0, room).find_last_of(" \t\r\n");
    location->resize(space == std::string_view::npos ? 0 : space + 1);
    *location += boundMark;
}

} // namespace mirvak
