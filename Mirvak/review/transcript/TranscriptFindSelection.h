#pragma once

#include <string>

namespace mirvak {

// One passage of one transcript revision: a find match, the playing
// passage, and the identity a passage row is scrolled to.
struct TranscriptFindSelection {
    std::string revisionID;
    std::string passageID;

    bool operator==(const TranscriptFindSelection&) const = default;
};

} // namespace mirvak
