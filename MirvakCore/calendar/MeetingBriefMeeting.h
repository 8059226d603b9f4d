#pragma once

#include "MirvakCore/calendar/MeetingBriefPoint.h"
#include "MirvakCore/platform/Date.h"

#include <string>
#include <vector>

namespace mirvak {

// An earlier meeting related to an event: some of its people were there,
// or it belongs to the event's series. Identified by `meetingID`.
struct MeetingBriefMeeting {
    std::string meetingID;
    std::string title; // its cleaned title
    Date startedAt;
    double duration = 0; // seconds
    // The brief's attendees recognised in it, in the order of the event's
    // people.
    std::vector<std::string> attendeeIDs;
    bool sameSeries = false;
    std::vector<MeetingBriefPoint> points; // at most four
    bool hasSummary = false;

    const std::string& id() const { return meetingID; }
    bool operator==(const MeetingBriefMeeting&) const = default;
};

} // namespace mirvak
