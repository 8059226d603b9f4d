#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class CalendarCoordinator;
class SkeletonDateFormatter;

// What the calendar section of a recording's review shows, decided from
// the recording's manifest and the coordinator's events in memory (no
// file, no network), so that the rules are tested without a display.
struct CalendarReviewContent {
    enum class State {
        nothing, // no link, and no coordinator or no overlapping event
        offer,   // no link, at least one overlapping event: "Link calendar event…"
        linked,  // the linked event with its controls
    };

    // One event of the chooser: its title, then the provider and start.
    struct Candidate {
        CalendarEvent event;
        std::string title;
        std::string detail; // "Google · Jan 5, 2026, 3:05 PM"
        bool operator==(const Candidate&) const = default;
    };

    State state = State::nothing;
    // Present while linked.
    std::string titleLine;                   // "Calendar event · " + title
    std::string startLine;                   // abbreviated month, day, hour and minute
    std::optional<std::string> attendeeLine; // display names joined by ", "
    std::optional<std::string> organizerLine;
    std::optional<std::string> eventURL; // "Open event", only for a safe web link
    std::optional<std::string> joinURL;  // "Meeting link", the same
    bool choosesAnother = false;         // "Choose another event…": a coordinator exists
    // The chooser's rows: the coordinator's overlapping events, in its order.
    std::vector<Candidate> candidates;

    // `calendars` may be null (no coordinator). The dates are formatted
    // with `formatter`.
    static CalendarReviewContent of(const Meeting& meeting, const CalendarCoordinator* calendars,
                                    const SkeletonDateFormatter& formatter);
    // The provider as a row names it: "System", "Google", "Outlook".
    static std::string providerName(CalendarProvider provider);

    static constexpr const char* linkTitle = "Link calendar event\u2026";
    static constexpr const char* chooseAnotherTitle = "Choose another event\u2026";
    static constexpr const char* unlinkTitle = "Unlink event";
    static constexpr const char* openEventTitle = "Open event";
    static constexpr const char* meetingLinkTitle = "Meeting link";
    // Skeletons of the linked event's start and of a candidate's.
    static constexpr const char* linkedStartSkeleton = "MMMdjmm";
    static constexpr const char* candidateStartSkeleton = "yMMMdjmm";
};

} // namespace mirvak
