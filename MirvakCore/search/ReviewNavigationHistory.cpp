/*
 * Keeps two stacks of playback positions, with the newest point at the end of each. A recorded
 * jump pushes its departure onto back and clears forward; going back or forward pops from one
 * stack and pushes the current position onto the other.
 */
#include "MirvakCore/search/ReviewNavigationHistory.h"

#include <cmath>

namespace mirvak {
namespace {

bool isValidOffset(double offset) {
    return std::isfinite(offset) && offset >= 0;
}

bool isSameSpot(const ReviewNavigationPoint& a, const ReviewNavigationPoint& b) {
    // The comparison is strict: 10.0 and 10.2 are one spot, 10.0 and 10.25 are two.
    return a.sourceID == b.sourceID && std::fabs(a.offset - b.offset) < ReviewNavigationHistory::sameSpotTolerance;
}

void push(std::vector<ReviewNavigationPoint>& list, const ReviewNavigationPoint& point) {
    // Only the last point is compared, so returning to an older spot stores it again.
    if (list.empty() || !isSameSpot(list.back(), point)) {
        list.push_back(point);
    }
    if (list.size() > ReviewNavigationHistory::capacity) {
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(ReviewNavigationHistory::capacity));
    }
}

std::optional<ReviewNavigationPoint> step(std::vector<ReviewNavigationPoint>& from,
                                          std::vector<ReviewNavigationPoint>& to,
                                          const ReviewNavigationPoint& current) {
    // Checked before either list is touched, so a refused step leaves the history as it was.
    if (!isValidOffset(current.offset) || from.empty()) {
        return std::nullopt;
    }
    // With A and B in back and C current, goBack returns B, leaves A in back and puts C on
    // forward.
    ReviewNavigationPoint target = std::move(from.back());
    from.pop_back();
    push(to, current);
    return target;
}

} // namespace

void ReviewNavigationHistory::recordDeparture(const ReviewNavigationPoint& departure,
                                              const ReviewNavigationPoint& destination) {
    if (!isValidOffset(departure.offset) || !isValidOffset(destination.offset)) {
        return;
    }
    if (isSameSpot(departure, destination)) {
        return;
    }
    push(back, departure);
    // A new jump starts a new branch, even when the departure itself was a
    // repeat of the last point and not stored again.
    forward.clear();
}

std::optional<ReviewNavigationPoint> ReviewNavigationHistory::goBack(const ReviewNavigationPoint& current) {
    return step(back, forward, current);
}

std::optional<ReviewNavigationPoint> ReviewNavigationHistory::goForward(const ReviewNavigationPoint& current) {
    return step(forward, back, current);
}

} // namespace mirvak
