#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// When meeting briefs are due: which events can have one, which are
// upcoming, which need a notification now, how two calendar copies of one
// meeting are told apart from two meetings, and which event belongs to a
// recording running now. Pure functions of their arguments (the caller
// passes the time); any thread may call them.
//
// The occurrences of a series share their people (CalendarAttendees): the
// functions over many events decide whether an event has people once per
// shared list and organiser, so that their work grows with the events and
// not with the events times their attendees.
struct MeetingBriefSchedule {
    static constexpr double notificationLead = 600; // seconds before the start
    static constexpr double earlyStart = 900;       // possibly live this long before the start

    // Neither all-day nor declined, finite times with the end after the
    // start, and some attendee or organiser who is a real other person.
    static bool isEligible(const CalendarEvent& event);

    // start "|" end "|" reference: whole seconds since 1970 (cut towards
    // zero), and the safe join link, else the folded title. Two copies of
    // one meeting in two calendars share it.
    static std::string dedupeKey(const CalendarEvent& event);

    // Eligible events not yet over whose start is before now + horizon,
    // ordered by start (accepted copies first, then by identity), one per
    // dedupe key. A series that crowds itself (most of its occurrences, and
    // at least two, begin before the one before them ends: a rule that
    // repeats faster than its meetings last) keeps one event, its first not
    // yet started, else its last, and these come after all other events:
    // however many such series run now, they neither push the meeting about
    // to start from the top nor fill the list. The occurrences of a series
    // are the events that share calendar, title, length, join link,
    // organiser and people.
    static std::vector<CalendarEvent> upcoming(const std::vector<CalendarEvent>& events, Date now, double horizon);
    // The first of `upcoming` (the tray offers the brief of that meeting
    // only).
    static std::optional<CalendarEvent> next(const std::vector<CalendarEvent>& events, Date now, double horizon);

    // The upcoming events within `lead` that have not started and were not
    // announced (their dedupe keys are not in `notified`).
    static std::vector<CalendarEvent> dueForNotification(const std::vector<CalendarEvent>& events, Date now,
                                                         const std::set<std::string>& notified,
                                                         double lead = notificationLead);

    // The eligible events running now or starting within `earlyStart`,
    // without those whose join link is of another service than the
    // recording's, ordered and one per dedupe key; narrowed to those whose
    // join link names the recording's meeting when any does.
    static std::vector<CalendarEvent> liveCandidates(const std::vector<CalendarEvent>& events, Date now,
                                                     const std::optional<MeetingProvider>& provider,
                                                     const std::optional<std::string>& meetingID);

    // The one live candidate, or of several the one whose start is nearest
    // the recording's start when the next nearest is at least 600 seconds
    // farther; nothing when the choice is not clear.
    static std::optional<CalendarEvent> liveEvent(const std::vector<CalendarEvent>& events, Date now,
                                                  Date recordingStartedAt,
                                                  const std::optional<MeetingProvider>& provider,
                                                  const std::optional<std::string>& meetingID);
};

} // namespace mirvak
