#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/search/SemanticSearchValues.h"

#include <string>
#include <vector>

namespace mirvak {

// The passages a meaning search found in one meeting: the meeting's id,
// its title trimmed ("Untitled meeting" when that leaves nothing), its
// start, and the passages in the order the engine ranked them.
struct SemanticResultGroup {
    std::string meetingID;
    std::string title;
    Date startedAt;
    std::vector<SemanticSearchResult> results;

    bool operator==(const SemanticResultGroup&) const = default;
};

} // namespace mirvak
