#pragma once

#include "MirvakCore/platform/Uuid.h"

#include <string>

namespace mirvak {

// A request to the review screen to reveal one marked moment or saved note.
struct MomentReviewRequest {
    Uuid id = Uuid::random();
    std::string meetingID;
    std::string markerID;
    bool operator==(const MomentReviewRequest&) const = default;
};

} // namespace mirvak
