#pragma once

#include <optional>

namespace mirvak {

// The A-B repeat range of the review player. Only `make` creates one, so a
// range always has finite ends, starts at 0 or later, ends within the media
// and spans at least a quarter of a second.
struct ReviewRepeatRange {
    static constexpr double minimumLength = 0.25;

    double start = 0; // the A point, seconds
    double end = 0;   // the B point, seconds

    // Nothing unless both ends are finite, `duration` is finite and
    // positive, 0 ≤ start, end ≤ duration and end − start ≥ 0.25.
    static std::optional<ReviewRepeatRange> make(double start, double end, double duration);

    // start ≤ t < end: playback reaching B loops back.
    bool contains(double t) const { return start <= t && t < end; }

    friend bool operator==(const ReviewRepeatRange&, const ReviewRepeatRange&) = default;

private:
    ReviewRepeatRange(double a, double b) : start(a), end(b) {}
};

} // namespace mirvak
