#pragma once

#include "MirvakCore/explore/ExploreUtterance.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One finished meeting as Explore sees it. This holds what the keyword
// trackers and their alerts read; the boards add their fields here.
struct ExploreMeeting {
    std::string id;
    std::string title;
    Date startedAt;
    double duration = 0;
    std::optional<std::string> calendarTitle;
    // In utterance order: ascending start, equal starts by id (stable).
    std::vector<ExploreUtterance> utterances;
    // Texts naming the parts of the folder that could not be read.
    std::vector<std::string> problems;

    // The linked event's title when there is one, else the meeting's own.
    std::string displayTitle() const;

    // Sorts into utterance order.
    static void sortUtterances(std::vector<ExploreUtterance>& utterances);

    bool operator==(const ExploreMeeting&) const = default;
};

} // namespace mirvak
