#pragma once

#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/calendar/MeetingBriefAttendee.h"
#include "MirvakCore/calendar/MeetingBriefItem.h"
#include "MirvakCore/calendar/MeetingBriefMeeting.h"
#include "MirvakCore/calendar/MeetingBriefPoint.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// The texts and decisions of a meeting brief and its AI notes, as plain
// functions so that they are tested without a display. Dates and lists
// are written in the locale of the calendar given.
struct MeetingBriefViewRules {
    // "First meeting in your archive" for someone never met; else "Met
    // once" or "Met N times", " · last " and how long ago in named words
    // ("yesterday"), and " · matched by first name only" when every
    // appearance was a first-name match.
    static std::string metLine(const MeetingBriefAttendee& person, Date now, const ZonedCalendar& calendar);
    // How long ago `date` was, preferring the locale's named forms.
    static std::string relativePast(Date date, Date now, const ZonedCalendar& calendar);
    // "Theirs", "Yours", or "Mentions them · " and the owner.
    static std::string relationLabel(const MeetingBriefItem& item);
    // The organisation, else an e-mail that is not the name, else nothing.
    static std::string caption(const MeetingBriefAttendee& person);
    // "N more open items" when the count is above the listed items.
    static std::optional<std::string> moreItemsLine(const MeetingBriefAttendee& person);
    // "N older related meetings" when the count is above the listed ones.
    static std::optional<std::string> olderMeetingsLine(const MeetingBrief& brief);
    static std::string footerLine(const MeetingBrief& brief);
    // "N saved files could not be read and were skipped." when there are
    // problems; its tooltip holds the first five, one per line.
    static std::optional<std::string> problemsLine(const MeetingBrief& brief);
    static std::string problemsTooltip(const MeetingBrief& brief);
    // The names of the brief's attendees who were in `meeting`, in the
    // order of its attendee ids; unknown ids are skipped.
    static std::vector<std::string> names(const MeetingBrief& brief, const MeetingBriefMeeting& meeting);
    // "With A, B and C" and "Same recurring meeting", joined by " · ";
    // empty when neither applies.
    static std::string detailLine(const std::vector<std::string>& names, bool sameSeries,
                                  const ZonedCalendar& calendar);
    // The line of a meeting without points.
    static std::string noPointsLine(const MeetingBriefMeeting& meeting);
    // A point opens its moment only with an open action and an offset.
    static bool pointOpens(const MeetingBriefPoint& point, bool canOpen) { return canOpen && point.offset; }
    static std::string_view pointSymbol(MeetingBriefPoint::Kind kind);
    static std::string_view pointLabel(MeetingBriefPoint::Kind kind);
    // At most this many appearances stand on an attendee card.
    static constexpr std::size_t shownAppearances = 3;

    // The AI notes.
    static std::string consentTitle(const std::string& provider);
    // Built from what a request sends, each time the alert opens.
    static std::string consentMessage();
    static std::string generatedCaption(const std::string& provider);
    static std::string progressLine(const std::string& provider);

    // Date skeletons: the header's start, an appearance, a due date, a
    // meeting's date.
    static constexpr const char* headerSkeleton = "EEEEMMMdjmm";
    static constexpr const char* daySkeleton = "MMMd";
    static constexpr const char* meetingDateSkeleton = "yMMMd";

    static constexpr const char* attendeesTitle = "Who\u2019s on the call";
    static constexpr const char* meetingsTitle = "Earlier meetings";
    static constexpr const char* organizerBadge = "Organizer";
    static constexpr const char* joinTitle = "Join";
    static constexpr const char* aiTitle = "AI notes";
    static constexpr const char* enhanceTitle = "Enhance with AI\u2026";
    static constexpr const char* regenerateTitle = "Regenerate";
    static constexpr const char* tryAgainTitle = "Try Again";
    static constexpr const char* stopTitle = "Stop Using AI for Briefs";
    static constexpr const char* sendTitle = "Send";
    static constexpr const char* cancelTitle = "Cancel";
};

} // namespace mirvak
