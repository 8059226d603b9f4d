#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/calendar/CalendarMatch.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The link rules of every calendar component, and the choice of the
// calendar event a recorded meeting belongs to. Stateless: every function
// is pure and may run on any thread. `match` is virtual so that a caller
// can be handed another choice (tests do).
class CalendarMatcher {
public:
    // Scoring of `match`.
    static constexpr double minimumOverlap = 0.5;   // smallest covered share of the meeting
    static constexpr double base = 0.55;            // added to every scored event
    static constexpr double overlapWeight = 0.2;    // times the covered share
    static constexpr double acceptedBonus = 0.09;   // the user accepted the event
    static constexpr double serviceBonus = 0.06;    // the join link's service is the detected one
    static constexpr double meetingKeyBonus = 0.13; // the join link names the detected meeting
    static constexpr double cap = 1.0;
    static constexpr double acceptanceThreshold = 0.74;
    static constexpr double margin = 0.08;              // smallest lead over the first distinct rival
    static constexpr double minimumMeetingLength = 1.0; // seconds

    virtual ~CalendarMatcher() = default;

    // The link when it is https, names a host and carries no user or
    // password; nothing otherwise.
    static std::optional<std::string> safeWebURL(const std::optional<std::string>& url);
    // The meeting service a safe link points to, by its host alone.
    static std::optional<MeetingProvider> provider(const std::optional<std::string>& url);
    // The first link in the text whose meeting service is known.
    static std::optional<std::string> joinURL(const std::optional<std::string>& text);

    // The meeting key a join link names for the service the recording
    // detected: the lower-case Meet code, the Zoom meeting number, the
    // Teams thread id or else the name after "/meet/" in its path. Nothing
    // when the link is of another service or names no meeting.
    static std::optional<std::string> meetingKey(const std::string& joinURL, MeetingProvider detected);

    // Whether two candidates are one occurrence held in two calendars:
    // equal start and end, and equal identity or equal safe join links and
    // titles.
    static bool sameOccurrence(const CalendarEvent& a, const CalendarEvent& b);

    // The event of the meeting, or nothing unless one is clearly the best:
    // every event that is neither all-day nor declined and covers at least
    // half of the meeting (at least a second long from its start) is
    // scored by coverage, acceptance and agreement with the detected
    // service and meeting key; the best must reach the acceptance
    // threshold and lead the first candidate that is not the same
    // occurrence by the margin. Ties go to the lower identity. An unusable
    // meeting or event is skipped, never an error.
    virtual std::optional<CalendarMatch> match(const Meeting& meeting, const std::vector<CalendarEvent>& events) const;
};

} // namespace mirvak
