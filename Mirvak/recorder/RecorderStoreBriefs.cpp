/*
 * Picks the calendar event a meeting's brief is about, and the events that could stand in for it,
 * by handing the calendar's listed events to MeetingBriefSchedule together with what detection saw
 * of the meeting.
 */
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"

#include <optional>
#include <string>
#include <utility>

namespace mirvak {

namespace {

// The provider and meeting id detection saw when it started the recording;
// none for a recording started by hand.
std::pair<std::optional<MeetingProvider>, std::optional<std::string>> detected(const Meeting& meeting) {
    if (!meeting.detection) {
        return {std::nullopt, std::nullopt};
    }
    return {meeting.detection->evidence.provider, meeting.detection->evidence.meetingID};
}

} // namespace

std::optional<CalendarEvent> RecorderStore::briefEvent(const ArchiveEntry& entry, Date now) const {
    // The event linked in the manifest wins only while it is eligible; a linked but ineligible one
    // is passed over, and the live events are searched as if there were no link.
    if (entry.meeting.calendarEvent && MeetingBriefSchedule::isEligible(*entry.meeting.calendarEvent)) {
        return entry.meeting.calendarEvent;
    }
    const auto [provider, meetingID] = detected(entry.meeting);
    return MeetingBriefSchedule::liveEvent(calendars().events(), now, entry.meeting.startedAt, provider, meetingID);
}

std::vector<CalendarEvent> RecorderStore::briefCandidates(const ArchiveEntry& entry, Date now) const {
    const auto [provider, meetingID] = detected(entry.meeting);
    return MeetingBriefSchedule::liveCandidates(calendars().events(), now, provider, meetingID);
}

} // namespace mirvak
