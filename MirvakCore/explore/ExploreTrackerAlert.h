#pragma once

#include "MirvakCore/explore/ExploreMoment.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvak {

// One tracker mentioned in one meeting, to be announced once.
struct ExploreTrackerAlert {
    // keyOf(trackerID, meetingID)
    std::string key;
    std::string trackerID;
    std::string trackerName;
    std::string meetingID;
    std::string meetingTitle;
    // Utterances naming at least one of the tracker's terms; 1 or more.
    std::int64_t mentions = 1;
    // The first such utterance.
    ExploreMoment first;

    // The tracker id, "|", the meeting id: the pair's identity, also kept
    // in the Explore user state once the pair has been examined.
    static std::string keyOf(std::string_view trackerID, std::string_view meetingID);

    // "Budget mentioned once in Weekly sync", "Budget mentioned 3× in …".
    std::string title() const;
    // "<speaker>: " when the moment has a speaker, then its text; a text of
    // 161 characters or more is cut to 157 and "…".
    std::string body() const;

    bool operator==(const ExploreTrackerAlert&) const = default;
};

} // namespace mirvak
