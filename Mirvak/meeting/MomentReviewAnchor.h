#pragma once

#include <string>

namespace mirvak {

// Where a moment row sits for scrolling: its meeting and marker. It carries
// no request id, so every request for one moment finds the same row.
struct MomentReviewAnchor {
    std::string meetingID;
    std::string markerID;

    bool operator==(const MomentReviewAnchor&) const = default;
    auto operator<=>(const MomentReviewAnchor&) const = default;
};

} // namespace mirvak
