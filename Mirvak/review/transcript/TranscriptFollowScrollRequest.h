#pragma once

#include "Mirvak/review/transcript/TranscriptFindSelection.h"
#include "MirvakCore/platform/Uuid.h"

namespace mirvak {

// A request to scroll the playing passage into view. Each request has an
// id of its own, so asking again for the same passage is still a new
// request.
struct TranscriptFollowScrollRequest {
    Uuid id;
    TranscriptFindSelection selection;

    bool operator==(const TranscriptFollowScrollRequest&) const = default;
};

} // namespace mirvak
