#pragma once

#include "MirvakCore/explore/ExploreReviewState.h"
#include "MirvakCore/explore/ExploreTracker.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

// Everything the user decides on top of the computed Explore boards, kept
// as one JSON object under "explore.userState". This holds the fields the
// keyword trackers and their notifications use and the review states of the
// rediscovery cards; the members of the other
// boards are kept as stored (`boards`) so that a save here never drops
// them, until their owners read them into fields of their own.
struct ExploreUserState {
    std::vector<ExploreTracker> trackers;
    // Keys (tracker id "|" meeting id) the tracker notifier has dealt with.
    std::set<std::string> notifiedTrackerMentions;
    std::int64_t workStart = 9;
    std::int64_t workEnd = 18;
    // Rediscovery card key to the card's review state.
    std::map<std::string, ExploreReviewState> reviewState;
    // The other boards' members, by name, as read; missing ones are
    // written with their defaults.
    nlohmann::json boards = defaultBoards();

    // The other boards' members, each at its default (empty).
    static nlohmann::json defaultBoards();

    // Lenient: the top level must be an object (else DecodingError); each
    // member is read on its own, and one that is missing, null or of the
    // wrong type (any element included) gives its field's default. The
    // review states are read one by one: an entry that cannot be read is
    // dropped and the others are kept, so that the next save does not lose
    // every card's schedule.
    static ExploreUserState fromJSON(const nlohmann::json& json);
    // All eighteen members.
    nlohmann::json toJSON() const;

    bool operator==(const ExploreUserState&) const = default;
};

} // namespace mirvak
