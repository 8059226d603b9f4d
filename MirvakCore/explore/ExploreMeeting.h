#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/explore/ExploreUtterance.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/platform/Date.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One finished meeting as Explore sees it: what the keyword trackers, their
// alerts and the MCP server read of one meeting folder.
struct ExploreMeeting {
    std::string id;
    std::string title;
    Date startedAt;
    double duration = 0;
    std::optional<std::string> calendarTitle;
    // The linked event's attendees other than the user, in the event's order.
    std::vector<CalendarAttendee> attendees;
    // In utterance order: ascending start, equal starts by id (stable).
    std::vector<ExploreUtterance> utterances;
    // The newest summary of the whole meeting.
    std::optional<SummaryDocument> summary;
    std::vector<MomentMarker> moments;
    // Texts naming the parts of the folder that could not be read.
    std::vector<std::string> problems;
    // The saved action items that are not dismissed, in stored order.
    std::vector<ActionItem> actionItems;

    // The linked event's title when there is one, else the meeting's own.
    std::string displayTitle() const;

    // Seconds spoken per speaker label: every utterance adds its end minus
    // its start, never less than 0, to its label.
    std::map<std::string, double> talkTime() const;

    // Sorts into utterance order.
    static void sortUtterances(std::vector<ExploreUtterance>& utterances);

    bool operator==(const ExploreMeeting&) const = default;
};

} // namespace mirvak
