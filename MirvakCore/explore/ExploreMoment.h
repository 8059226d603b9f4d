#pragma once

#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

namespace mirvak {

// A quotable point of a meeting: where to play it (source and offset in
// seconds from that source's start) and what was said.
struct ExploreMoment {
    std::string meetingID;
    std::string meetingTitle;
    Date meetingStartedAt;
    // Empty when the moment has no recorded source.
    std::string sourceID;
    double offset = 0;
    std::string text;
    std::optional<std::string> speaker;
    // Never less than `offset`.
    std::optional<double> end;

    // The moment of a whole utterance.
    static ExploreMoment of(const ExploreMeeting& meeting, const ExploreUtterance& utterance);

    bool operator==(const ExploreMoment&) const = default;
};

} // namespace mirvak
