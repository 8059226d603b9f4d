#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// A position in a meeting's review: the playback offset and the source
// (track) that was playing there. Equal only when both are exactly equal.
struct ReviewNavigationPoint {
    double offset = 0;
    std::string sourceID;
    friend bool operator==(const ReviewNavigationPoint&, const ReviewNavigationPoint&) = default;
};

// Back and forward history of the jumps inside one meeting, like a
// browser's. Both lists run oldest first and keep the newest 50 points. A
// point within a quarter second of the list's last point on the same source
// is not stored again, so repeated small seeks do not fill the history.
// Invalid offsets (non-finite or negative) change nothing.
struct ReviewNavigationHistory {
    static constexpr std::size_t capacity = 50;
    static constexpr double sameSpotTolerance = 0.25;

    std::vector<ReviewNavigationPoint> back;
    std::vector<ReviewNavigationPoint> forward;

    // Playback jumped from `departure` to `destination`: the departure goes
    // onto `back` and `forward` is emptied, unless the jump stays on one
    // source and moves less than a quarter second.
    void recordDeparture(const ReviewNavigationPoint& departure, const ReviewNavigationPoint& destination);
    // The point to seek to, or nothing when `back` is empty; `current`
    // moves onto `forward`.
    std::optional<ReviewNavigationPoint> goBack(const ReviewNavigationPoint& current);
    // The mirror image of goBack.
    std::optional<ReviewNavigationPoint> goForward(const ReviewNavigationPoint& current);

    friend bool operator==(const ReviewNavigationHistory&, const ReviewNavigationHistory&) = default;
};

} // namespace mirvak
