#pragma once

#include "MirvakCore/calendar/MeetingBriefAppearance.h"
#include "MirvakCore/calendar/MeetingBriefItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One person of an event and what the library knows of them. Identified by
// `id`: the normalised address, or "name:" and the name key. The lists are
// capped (five each); the counts are not.
struct MeetingBriefAttendee {
    std::string id;
    std::string name;
    std::optional<std::string> email;        // normalised
    std::optional<std::string> organization; // from the address's domain
    std::optional<std::string> domain;
    bool isOrganizer = false;
    std::vector<MeetingBriefAppearance> appearances; // newest first
    std::int64_t meetingCount = 0;
    std::vector<MeetingBriefItem> openItems; // first found first
    std::int64_t openItemCount = 0;

    // The start of the newest appearance.
    std::optional<Date> lastMet() const;
    bool isNew() const { return meetingCount == 0; }
    // Known only from first names: every listed appearance (there is at
    // least one) is a first-name match.
    bool isTentative() const;

    bool operator==(const MeetingBriefAttendee&) const = default;
};

} // namespace mirvak
