/*
 * Turns a meeting and the coordinator's events into strings, flags and a state that a view can
 * draw as they stand. The candidates are collected first, because without a link their presence
 * decides between nothing and offer. Both of those return early, so the fields that describe a
 * link are filled only for a linked meeting.
 */
#include "Mirvak/calendar-views/CalendarReviewContent.h"

#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "MirvakCore/calendar/CalendarMatcher.h"

namespace mirvak {

std::string CalendarReviewContent::providerName(CalendarProvider provider) {
    // The stored raw value stays "apple"; on this desktop it is the
    // system's calendar.
    if (provider == CalendarProvider::apple) {
        return "System";
    }
    std::string name(toString(provider));
    // Only an ASCII lowercase first letter is shifted, so "google" becomes "Google"; an empty name
    // or another first character passes unchanged.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    }
    return name;
}

CalendarReviewContent CalendarReviewContent::of(const Meeting& meeting, const CalendarCoordinator* calendars,
                                                const SkeletonDateFormatter& formatter) {
    CalendarReviewContent content;
    if (calendars) {
        for (CalendarEvent& event : calendars->events(meeting)) {
            Candidate candidate;
            candidate.title = event.title;
            candidate.detail =
                providerName(event.provider) + " \u00b7 " + formatter.format(candidateStartSkeleton, event.start);
            // Moved last, since the title and detail above are still read from this event.
            candidate.event = std::move(event);
            content.candidates.push_back(std::move(candidate));
        }
    }
    if (!meeting.calendarEvent) {
        content.state = content.candidates.empty() ? State::nothing : State::offer;
        return content;
    }
    const CalendarEvent& event = *meeting.calendarEvent;
    content.state = State::linked;
    content.titleLine = "Calendar event \u00b7 " + event.title;
    content.startLine = formatter.format(linkedStartSkeleton, event.start);
    if (!event.attendees.empty()) {
        std::string line;
        for (const CalendarAttendee& attendee : event.attendees) {
            // The separator goes before a name once the line has text: "Ann" and "Bo" give "Ann,
            // Bo", with no trailing comma.
            if (!line.empty()) {
                line += ", ";
            }
            line += attendee.displayName();
        }
        content.attendeeLine = std::move(line);
    }
    if (event.organizer) {
        content.organizerLine = "Organizer: " + event.organizer->displayName();
    }
    // A stored link is read as it stands, so it is checked again here.
    content.eventURL = CalendarMatcher::safeWebURL(event.eventURL);
    content.joinURL = CalendarMatcher::safeWebURL(event.joinURL);
    // Depends on the coordinator alone, not on the candidates: with none, the chooser still opens
    // and shows its hint.
    content.choosesAnother = calendars != nullptr;
    return content;
}

} // namespace mirvak
