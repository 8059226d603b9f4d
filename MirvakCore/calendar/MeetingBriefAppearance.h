#pragma once

#include "MirvakCore/calendar/MeetingBriefMatch.h"
#include "MirvakCore/platform/Date.h"

#include <string>

namespace mirvak {

// One earlier meeting in which a person of an event was recognised.
// Identified by `meetingID`.
struct MeetingBriefAppearance {
    std::string meetingID;
    std::string title; // the meeting's cleaned title
    Date startedAt;
    MeetingBriefMatch match = MeetingBriefMatch::email;

    const std::string& id() const { return meetingID; }
    bool operator==(const MeetingBriefAppearance&) const = default;
};

} // namespace mirvak
